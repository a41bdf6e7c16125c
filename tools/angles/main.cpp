// SPDX-License-Identifier: GPL-3.0-or-later
// quelmar-angles: prints the cos and sin tables of this build beside the C
// library's cos and sin of the same angles, one line per entry:
//   index cos-table sin-table cos-library sin-library
// each value as the 16 hex digits of its bits, so that builds on different
// platforms can be compared with diff.

#include "cangletable.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void append(std::string& _sLine, const double& _dValue)
{
    std::uint64_t iBits = 0;
    std::memcpy(&iBits, &_dValue, sizeof iBits);
    char aDigits[17];
    const std::to_chars_result cResult = std::to_chars(aDigits, aDigits + 16, iBits, 16);
    _sLine += ' ';
    _sLine.append(16 - static_cast<std::size_t>(cResult.ptr - aDigits), '0');
    _sLine.append(aDigits, cResult.ptr);
}

} // namespace

int main()
{
    const CCosTable cCos;
    const CSinTable cSin;
    std::string sOut;
    for (int i = 0; i < CAngleTable::Size; ++i) {
        const double dAngle = i * CAngleTable::Turn / CAngleTable::Size;
        sOut += std::to_string(i);
        append(sOut, cCos.entry(i));
        append(sOut, cSin.entry(i));
        append(sOut, std::cos(dAngle));
        append(sOut, std::sin(dAngle));
        sOut += '\n';
    }
    // Binary mode would be Windows-only; "\n" stays "\r\n" there, which a
    // reader strips.
    std::fputs(sOut.c_str(), stdout);
    return 0;
}
