// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cparticle1.h"
#include "cparticle2.h"
#include "cparticle3.h"
#include "cparticle4.h"

#include <QString>
#include <array>
#include <tuple>

// The four modes, in the one place that names them: the index a settings
// file stores, the name the dialog and the docs show, and the particle kind
// the walk builds. The options table (the command line, the dialog, the
// render tool) and the walk read it.
class CModeTable
{
public:
    static constexpr int Count = 4;
    // What a stored index outside the table animates.
    static constexpr int Fallback = 1; // Fountain

    // Mode index to particle kind.
    using CKinds = std::tuple<CParticle4, CParticle1, CParticle2, CParticle3>;
    static_assert(std::tuple_size_v<CKinds> == Count, "one kind per mode");

    static constexpr std::array<const char*, Count> Names = {"Dragon", "Fountain", "Ring", "Rotor"};

    // "Rotor" for 3; empty outside the table.
    static QString name(const int& _iMode);
};
