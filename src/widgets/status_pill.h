#pragma once

#include "api/refs.h"
#include "widgets/tone.h"

#include <QWidget>

namespace orv {

// A small rounded label on a tone's soft colour: the state of a record at a glance.
class StatusPill final : public QWidget
{
    Q_OBJECT
public:
    StatusPill(const QString &label, Tone tone, bool dot = false, bool dense = false,
               QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    void setLabel(const QString &label);
    Tone tone() const { return m_tone; }
    void setTone(Tone tone);
    bool hasDot() const { return m_dot; }
    bool isDense() const { return m_dense; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    Tone m_tone;
    bool m_dot;
    bool m_dense;
};

// The pill of a money entry's status, always with the dot: a posted inflow "+ Money in" (success), a
// posted outflow "− Money out" (danger), a reversed entry neutral, a reversal violet.
StatusPill *moneyStatusPill(MoneyStatus status, Direction direction, bool dense = true,
                            QWidget *parent = nullptr);

} // namespace orv
