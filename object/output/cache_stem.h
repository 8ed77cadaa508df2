// The cache sequence picked for playback: a path or stem reduced to the stem its frames are named from,
// kept in the settings with PLAY FROM CACHE turned on.
#pragma once

#include <string_view>

// "C:\sim\wave_0012.kes" and "C:\sim\wave.kes" both give the stem "C:\sim\wave" (the extension is cut only
// when it is ".kes", in any case, and then a trailing "_" and four digits); any other text is taken as the
// stem itself. Stores the stem in `cacheStem` and turns `playFromCache` on. False, changing nothing, for an
// empty stem, one with characters no file name holds or undecodable UTF-16, or one too long to name its
// frames: a cut stem would play back other files; and, with an error logged, for a stem that names no
// file, neither a numbered frame nor the single one.
bool loadCacheStem(std::u16string_view pathOrStem);
