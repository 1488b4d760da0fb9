// The value of one hexadecimal digit, for readers of text that carries numbers or bytes in hex.
//
//   int v = HexDigit('B');   // 11; -1 for anything that is not a digit
//
// Header-only, so the configuration library and the host stand-ins use it without linking the game.
// Thread contract: none (pure function).
#pragma once

// 0-15 for 0-9, a-f and A-F; -1 otherwise.
constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
