// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ccolorscale.h"
#include "cframe.h"
#include "cparticlecontext.h"

class CCosTable;
class CSinTable;
class QImage;

// A one-pixel particle in image coordinates (x to the right, y downward,
// in pixels; velocities in pixels per time unit). It shares, and owns none
// of, the frame image that bounds it, the colour scale and the angle tables,
// all reached through one CParticleContext.
// Each kind decides how it is launched (respawn), steered (accelerate) and
// relaunched when it leaves the image (move); CParticleKind writes these
// single-particle forms once on top of each kind's pass forms.
//
// In a frame the workers draw, accelerate and integrate the particles of
// their slices through the pass forms; respawn() and every random draw run
// on the GUI thread.
class CParticle
{
public:
    // _pContext outlives the particle.
    explicit CParticle(const CParticleContext* _pContext) : m_pContext(_pContext) {}
    virtual ~CParticle() = 0;

    virtual void move(const double& _dTimeStep) = 0;
    virtual void accelerate(const double& _dTimeStep) = 0;
    virtual void respawn() = 0;

    // Writes the particle's pixel, coloured by its squared speed over its
    // normaliser, unless it lies outside the image.
    void plot();
    // The same for a pass, with the image read once for the whole slice;
    // returns the pixel written, or null.
    QUELMAR_WALK_INLINE QRgb* plot(const CFrame& _cFrame);
    // The pixel plot() writes, or null when the particle lies outside the image.
    QUELMAR_WALK_INLINE QRgb* pixel(const CFrame& _cFrame) const;
    // Writes one colour into a pixel of the frame.
    static QUELMAR_WALK_INLINE void store(QRgb* _pPixel, const QRgb& _iColor);
    // The value plot() colours by: the squared speed over the normaliser.
    double colorValue() const { return squaredSpeed() / m_dEnergyNorm; }
    QUELMAR_WALK_INLINE double squaredSpeed() const { return m_dVx * m_dVx + m_dVy * m_dVy; }
    QUELMAR_WALK_INLINE void integrate(const double& _dTimeStep)
    {
        m_dX = _dTimeStep * m_dVx + m_dX;
        m_dY = _dTimeStep * m_dVy + m_dY;
    }
    QUELMAR_WALK_INLINE void addAcceleration(const double& _dAx, const double& _dAy, const double& _dTimeStep)
    {
        m_dVx = _dTimeStep * _dAx + m_dVx;
        m_dVy = _dTimeStep * _dAy + m_dVy;
    }

    QUELMAR_WALK_INLINE double getX() const { return m_dX; }
    QUELMAR_WALK_INLINE double getY() const { return m_dY; }
    double getVx() const { return m_dVx; }
    double getVy() const { return m_dVy; }
    QUELMAR_WALK_INLINE double getEnergyNorm() const { return m_dEnergyNorm; }
    // For tests and tools that need a particle in a chosen state.
    void setState(const double& _dX, const double& _dY, const double& _dVx, const double& _dVy);

protected:
    // The frame as the particle's own image shows it now.
    CFrame frame() const { return m_pContext->frame(); }
    // The velocity of a fountain jet's launch: upward, with a doubled
    // vertical speed. False, with the particle parked, when the image has no
    // pixels; the caller then leaves the position alone.
    bool launchJet(const CFrame& _cFrame);
    // What fountain jets share: a downward pull in proportion to the image
    // height, and a move that ends when a jet leaves the image sideways or
    // below (none above: the pull brings it back).
    QUELMAR_WALK_INLINE void pullJet(const double& _dTimeStep, const CFrame& _cFrame)
    {
        addAcceleration(0.0, _cFrame.m_iHeight * 0.04, _dTimeStep);
    }
    QUELMAR_WALK_INLINE bool advanceJet(const double& _dTimeStep, const CFrame& _cFrame)
    {
        integrate(_dTimeStep);
        return m_dX < 0 || m_dX > _cFrame.m_iWidth - 1 || m_dY > _cFrame.m_iHeight - 1;
    }
    // An image with no pixels leaves nothing to take a remainder by: such a
    // particle waits at (0, 0), at rest and undrawn, for its next respawn.
    void park();

    const CParticleContext* m_pContext;
    double m_dX = 0;
    double m_dY = 0;
    double m_dEnergyNorm = 1;
    double m_dVx = 0;
    double m_dVy = 0;
};

QUELMAR_WALK_INLINE QRgb* CParticle::pixel(const CFrame& _cFrame) const
{
    // Compared as doubles, these tests are exactly "truncated index within
    // 0 .. size-1", without converting a value that does not fit an int.
    if (!(m_dY > -1.0 && m_dY < _cFrame.m_iHeight))
        return nullptr;
    QRgb* const pRow = _cFrame.row(static_cast<int>(m_dY));
    if (!(m_dX > -1.0 && m_dX < _cFrame.m_iWidth))
        return nullptr;
    return pRow + static_cast<int>(m_dX);
}

QUELMAR_WALK_INLINE void CParticle::store(QRgb* _pPixel, const QRgb& _iColor)
{
    // Workers of other slices may hit the same pixel; either colour may win.
    __atomic_store_n(_pPixel, _iColor, __ATOMIC_RELAXED);
}

QUELMAR_WALK_INLINE QRgb* CParticle::plot(const CFrame& _cFrame)
{
    QRgb* const pPixel = pixel(_cFrame);
    if (pPixel)
        store(pPixel, _cFrame.m_pColorScale->color(colorValue()));
    return pPixel;
}
