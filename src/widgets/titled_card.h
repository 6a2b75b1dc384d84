#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QString>

#include <functional>

namespace orv {

// A titled white card with a thin light border: the title in bold, the content below at full width.
class TitledCard final : public QFrame
{
    Q_OBJECT
public:
    TitledCard(const QString &title, QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child;
};

// A labelled switch in a compact row. Without the enabled flag the change callback is not attached,
// so the switch shows disabled and ignores presses; it never changes its shown value by itself: the
// owner shows the stored value again once the server answered.
class LabelledSwitch final : public QAbstractButton
{
    Q_OBJECT
public:
    LabelledSwitch(const QString &label, bool value, std::function<void(bool)> onChanged, bool enabled,
              QWidget *parent = nullptr);

    bool value() const { return m_value; }
    const QString &label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    bool m_value;
    std::function<void(bool)> m_onChanged;
};

} // namespace orv
