#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace orv {

class LangPicker;
class PlainLabel;
struct Services;

// The client's version as the stage screens show it.
inline constexpr const char *kVersionFooterText = "Orvanta v1.4.32 · build 45";
inline constexpr const char *kVersionBuildText = "1.4.32 (build 45)";

// The white card in the middle of a stage screen, of the width the screen asks for.
class AuthCard final : public QFrame
{
    Q_OBJECT
public:
    explicit AuthCard(int width, QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
};

// An error icon and a text in the danger tone, under a stage screen's fields.
class ErrorLine final : public QWidget
{
    Q_OBJECT
public:
    explicit ErrorLine(const QString &text = {}, QWidget *parent = nullptr);
    QString text() const;
    void setText(const QString &text);

private:
    PlainLabel *m_text;
};

// "Orvanta v1.4.32 · build 45" in small tabular figures.
QWidget *makeVersionFooter(QWidget *parent = nullptr);

// Gives `field` the keyboard focus once the current frame is done, unless it has it already.
void focusAfterFrame(QWidget *field);

// The frame every stage screen shares: a light decorated backdrop over the whole window with the
// language picker near its top right corner, and a centred card that scrolls when the window is too
// low. A screen may add a panel at the left (the login's hero) that shows only in wide windows.
class StageScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWideBreakpoint = 980;

    StageScreen(Services &services, int cardWidth, QWidget *parent = nullptr);
    ~StageScreen() override;

    Services &services() const { return m_services; }
    AuthCard *card() const { return m_card; }
    LangPicker *langPicker() const { return m_picker; }
    QWidget *sidePanel() const { return m_side; }

protected:
    QVBoxLayout *column() const;
    // The panel shown left of the card (share 11 to the card's 10) while the window is wide enough.
    void setSidePanel(QWidget *panel);
    // Called when the wide layout switches on or off.
    virtual void wideChanged(bool wide);
    bool isWide() const { return m_wide; }

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void placePicker();
    void applyWidth();

    Services &m_services;
    QHBoxLayout *m_row;
    QScrollArea *m_scroll;
    AuthCard *m_card;
    LangPicker *m_picker;
    QWidget *m_side = nullptr;
    bool m_wide = false;
};

} // namespace orv
