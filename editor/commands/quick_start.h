// QUICK START: the settings and the host script that make the particles visible in one click.
#pragma once

// Turns the dot cloud and the viewport mesh on, flat mode off, and asks the host to show vertex colours on
// the selected objects (or all) and to make the timeline long enough.
void showVertexColoursScript();
