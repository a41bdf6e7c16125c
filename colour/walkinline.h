// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// Marks an inline function of the project that the frame's walk calls. The
// walk is compiled a second time with AVX2 (engine/cpopulation_avx2.cpp). An
// inline function that build did not inline would be emitted there as a weak
// definition, and the linker may keep that copy for the whole program, which
// then faults on a processor without AVX2. Forced inline, such a function
// never becomes a call from the walk: a build that cannot inline one fails.
// What the walk calls without this mark is either in the walk's own unnamed
// namespace (names of its own) or defined out of line in a file built for
// every processor.
#define QUELMAR_WALK_INLINE Q_ALWAYS_INLINE
