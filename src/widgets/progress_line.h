#pragma once

#include <QWidget>

class QVariantAnimation;

namespace orv {

// A thin bar with a sliding accent segment: data on screen is being refreshed.
class ProgressLine final : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressLine(QWidget *parent = nullptr);

    static constexpr int kHeight = 2;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    qreal m_phase = 0;
    QVariantAnimation *m_run;
};

} // namespace orv
