// Compile-time checking of printf-style formats against their arguments. Our formats use the C99
// conversions (%zu, %lld) that every runtime we ship on takes: GCC calls that set gnu_printf (its plain
// printf means MinGW's older runtime), while nvcc's front end knows only printf.
#pragma once

#if defined(__CUDACC__)
#define KFX_PRINTF_FORMAT(formatIndex, firstArgument) [[gnu::format(printf, formatIndex, firstArgument)]]
#else
#define KFX_PRINTF_FORMAT(formatIndex, firstArgument) [[gnu::format(gnu_printf, formatIndex, firstArgument)]]
#endif
