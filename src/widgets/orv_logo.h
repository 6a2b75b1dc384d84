#pragma once

#include <QWidget>

namespace orv {

// The application's mark: a rounded square of `size` in the accent colours with the letter form of
// the brand, drawn as vectors so that it is sharp at every size.
class OrvLogo final : public QWidget
{
    Q_OBJECT
public:
    explicit OrvLogo(int size = 34, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orv
