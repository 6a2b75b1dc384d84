#pragma once

#include "security/qr_code.h"

#include <QWidget>

#include <memory>

namespace orv {

// A QR code in a white square (the enrolment shows it at 196 x 196 logical pixels); the light margin of
// four modules is the white background. Announced to assistive technology as an image.
class QrView final : public QWidget
{
    Q_OBJECT
public:
    explicit QrView(std::shared_ptr<const QrCode> code, int size = 196, QWidget *parent = nullptr);

    const std::shared_ptr<const QrCode> &code() const { return m_code; }
    // Repaints only when given another code object than the one shown.
    void setCode(std::shared_ptr<const QrCode> code);

    static constexpr QRgb kDark = 0xFF16202E;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<const QrCode> m_code;
};

} // namespace orv
