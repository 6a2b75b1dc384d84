#pragma once

#include "theme/text_style.h"

#include <QWidget>

namespace orv {

// The common two-line cell: a main line and, when not empty, a smaller muted second line, both cut with
// an ellipsis, vertically centred. Screens pass "—" as the main line when a value is missing.
class TwoLine final : public QWidget
{
    Q_OBJECT
public:
    TwoLine(const QString &primary, const QString &secondary, const TextStyle &style = Tx::cell(),
            bool bold = false, QWidget *parent = nullptr);

    const QString &primary() const { return m_primary; }
    const QString &secondary() const { return m_secondary; }
    TextStyle primaryStyle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_primary;
    QString m_secondary;
    TextStyle m_style;
};

} // namespace orv
