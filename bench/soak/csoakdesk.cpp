// SPDX-License-Identifier: GPL-3.0-or-later
#include "csoakdesk.h"

#include "coptiontable.h"
#include "programrun.h"

bool CSoakDesk::writeParticles(CProgramRun& _cRun, const int& _iParticles)
{
    if (_iParticles <= 0)
        return true;
    // As the user's own file, also where the saver runs as another user.
    if (_cRun.writeSettings({{QStringLiteral("Particle"), _iParticles},
                             {QStringLiteral("Mode"), COptionTable::Defaults.m_iMode},
                             {QStringLiteral("Scale"), COptionTable::Defaults.m_iScale}}))
        return true;
    m_sError = QStringLiteral("the settings file could not be written");
    return false;
}
