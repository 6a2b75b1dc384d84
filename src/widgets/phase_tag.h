#pragma once

#include <QWidget>

namespace orv {

// A small tag: grey, or amber when highlighted ("next phase" markers, "soon" beside a form line).
class PhaseTag final : public QWidget
{
    Q_OBJECT
public:
    explicit PhaseTag(const QString &label, bool highlight = false, bool small = false,
                      QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    bool isHighlighted() const { return m_highlight; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    bool m_highlight;
    bool m_small;
};

} // namespace orv
