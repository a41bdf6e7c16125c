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
// file stores, the name the dialog and the docs show, the particle kind the
// walk builds, and the texts that tell a user the range. The command line,
// the dialog, the render tool and the walk all read this table.
class CModeTable
{
public:
    enum EMode
    {
        Dragon = 0,
        Fountain = 1,
        Ring = 2,
        Rotor = 3,
    };
    static constexpr int Count = 4;
    // What a stored index outside the table animates.
    static constexpr int Fallback = Fountain;

    // Mode index to particle kind.
    using CKinds = std::tuple<CParticle4, CParticle1, CParticle2, CParticle3>;
    static_assert(std::tuple_size_v<CKinds> == Count, "one kind per mode");

    static constexpr std::array<const char*, Count> Names = {"Dragon", "Fountain", "Ring", "Rotor"};

    // "Rotor" for 3; empty outside the table.
    static QString name(const int& _iMode);
    // The index of a name in any case; -1 when it names no mode.
    static int find(const QString& _sName);
    // "dragon, fountain, ring, rotor (or 0 to 3)": what a command line takes.
    static QString choices();
};
