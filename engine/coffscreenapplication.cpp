// SPDX-License-Identifier: GPL-3.0-or-later
#include "coffscreenapplication.h"

// The words and the count are declared first, so they're initialized before m_cApplication.
COffscreenApplication::COffscreenApplication(char* _pProgram)
    : m_aArgv{_pProgram, m_aPlatform, m_aOffscreen, nullptr}, m_cApplication(m_iArgc, m_aArgv)
{}
