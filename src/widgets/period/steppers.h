#pragma once

#include <QDate>
#include <QWidget>

#include <functional>

namespace orv {

class IconBtn;
class TextLine;

// The white 40-pixel box of the steppers: a previous button, the shown value centred in a fixed width
// (scaled down when it does not fit) and a next button.
class StepperBox : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    IconBtn *previousButton() const { return m_prev; }
    IconBtn *nextButton() const { return m_next; }
    QString shownText() const;

protected:
    StepperBox(const QString &prevTip, const QString &nextTip, int valueWidth, QWidget *parent);

    void setShown(const QString &text, bool nextEnabled);
    virtual void stepBack() = 0;
    virtual void stepForward() = 0;

    void paintEvent(QPaintEvent *event) override;

private:
    IconBtn *m_prev;
    IconBtn *m_next;
    TextLine *m_value;
};

// One month with previous/next steps; the next step stops at the month of the latest allowed day. The
// owner keeps the month and calls setMonth after onChanged.
class MonthStepper final : public StepperBox
{
    Q_OBJECT
public:
    MonthStepper(int year, int month, std::function<void(int year, int month)> onChanged, QDate latest,
                 QWidget *parent = nullptr);

    int year() const { return m_year; }
    int month() const { return m_month; }
    void setMonth(int year, int month);
    void setLatest(const QDate &latest);

    // Whether a month may step forward: it lies before the latest allowed day's month.
    static bool canStepForward(int year, int month, const QDate &latest);

protected:
    void stepBack() override;
    void stepForward() override;

private:
    void refresh();

    int m_year;
    int m_month;
    std::function<void(int, int)> m_onChanged;
    QDate m_latest;
};

// One year with previous/next steps up to the latest allowed year.
class YearStepper final : public StepperBox
{
    Q_OBJECT
public:
    YearStepper(int year, std::function<void(int year)> onChanged, int latestYear, QWidget *parent = nullptr);

    int year() const { return m_year; }
    void setYear(int year);
    void setLatestYear(int latestYear);

protected:
    void stepBack() override;
    void stepForward() override;

private:
    void refresh();

    int m_year;
    std::function<void(int)> m_onChanged;
    int m_latest;
};

} // namespace orv
