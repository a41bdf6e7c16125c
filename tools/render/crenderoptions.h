// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <array>

// The command line of quelmar-render, checked in full before anything runs:
// every value in range, every option known and given at most once. The
// options it shares with quelmar are read by the same grammar
// (CCommandGrammar). A line that fails leaves a one-line reason in error().
class CRenderOptions
{
public:
    // The largest side the PNG writer takes: libpng refuses wider or taller
    // images (its default user limit, 1,000,000 in Debian's build as in
    // libpng's own), and only after the whole run.
    static constexpr int MaxSide = 1000000;
    static constexpr int MaxThreads = 64;

    CRenderOptions();

    // _vArguments includes the program name first, as QCoreApplication::arguments().
    bool parse(const QStringList& _vArguments);
    QString error() const { return m_sError; }
    bool helpRequested() const { return m_bHelp; }
    bool versionRequested() const { return m_bVersion; }
    // The usage text with every option and its default.
    static QString helpText();

    // Any index, also one outside the mode table or the colour scales: what a
    // stray value in a settings file animates can be rendered too.
    void setMode(const int& _iMode) { m_iMode = _iMode; }
    void setScale(const int& _iScale) { m_iScale = _iScale; }

    QSize size() const { return m_cSize; }
    int mode() const { return m_iMode; }
    int scale() const { return m_iScale; }
    int particles() const { return m_iParticles; }
    unsigned seed() const { return static_cast<unsigned>(m_iSeed); }
    int frames() const { return static_cast<int>(m_iFrames); }
    // Workers per pass: the machine's logical processors unless --threads says otherwise.
    int threads() const { return static_cast<int>(m_iThreads); }
    QString outPath() const { return m_sOutPath; }
    // Empty when no state file is wanted.
    QString statePath() const { return m_sStatePath; }

private:
    // A whole-number option of this tool's own: its name, its range, and
    // the member it sets.
    struct CNumber
    {
        const char* m_pOption;
        qint64 m_iLow;
        qint64 m_iHigh;
        qint64 CRenderOptions::*m_pValue;
    };
    static const std::array<CNumber, 3>& numbers();

    bool fail(const QString& _sError);

    QSize m_cSize;
    int m_iMode;
    int m_iScale;
    int m_iParticles;
    // Held wide, as their rows read them; each within its row's range.
    qint64 m_iSeed;
    qint64 m_iFrames;
    qint64 m_iThreads;
    QString m_sOutPath;
    QString m_sStatePath;
    QString m_sError;
    bool m_bHelp;
    bool m_bVersion;
};
