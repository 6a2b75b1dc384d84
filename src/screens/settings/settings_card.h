#pragma once

#include <QFrame>
#include <QString>

class QLayout;
class QLineEdit;
class QVBoxLayout;

namespace orv {

class TextLine;

// The card every settings section is made of: a header with the title, an optional subtitle under it
// and an optional trailing action, the body stretched to the card's width, a bordered panel around
// both. Cards stack in a column.
class SettingsCard final : public QFrame
{
    Q_OBJECT

public:
    SettingsCard(const QString &title, const QString &subtitle, QWidget *body, QWidget *trailing = nullptr,
                 QWidget *parent = nullptr);

    QWidget *body() const { return m_body; }
    // Replaces the body; the old one is deleted.
    void setBody(QWidget *body);
    void setTrailing(QWidget *trailing);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    QWidget *m_header;
    QWidget *m_body;
    QWidget *m_trailing;
};

// One setting inside a card: the title (semibold) over the subtitle (small, muted) on the left, the
// trailing control on the right.
class SettingsRow final : public QWidget
{
    Q_OBJECT

public:
    SettingsRow(const QString &title, const QString &subtitle, QWidget *trailing, QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    QWidget *trailing() const { return m_trailing; }

private:
    TextLine *m_title;
    QWidget *m_subtitle;
    QWidget *m_trailing;
};

// A thin divider between rows of a card.
QWidget *settingsDivider(QWidget *parent = nullptr);

} // namespace orv

namespace orv {

// Gives a line edit the kit's field look and height, with the hint inside it.
void decorateSettingsField(QLineEdit *field, const QString &hint = {});

// Deletes every item of a layout (widgets later, as the event loop lets them go); lay::clear under its
// old name, for the settings pages not yet moved onto it.
void clearSettingsLayout(QLayout *layout);

} // namespace orv
