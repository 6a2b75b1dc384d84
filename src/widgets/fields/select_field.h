#pragma once

#include <QComboBox>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace orv {

// The untyped part of SelectField: a drop-down of labels in display order, the hint shown while nothing
// (or a value that is not among the options) is chosen, and the red border of an error.
class SelectFieldBase : public QComboBox
{
    Q_OBJECT
public:
    // The index of the shown option, -1 while the hint stands.
    int shownIndex() const { return currentIndex(); }
    void setError(bool error);
    bool hasError() const;
    void setFieldEnabled(bool enabled) { setEnabled(enabled); }

    void showPopup() override;

protected:
    SelectFieldBase(const QString &hint, bool error, bool enabled, QWidget *parent);

    // The theme's frame, the shown label or the hint in the placeholder colour, and the arrow.
    void paintEvent(QPaintEvent *event) override;

    void setLabels(const QStringList &labels, int shown);
    // Moves the open list to where it shows whole within the window.
    void placePopup();
    virtual void picked(int index) = 0;

private:
    bool m_syncing = false;
};

// A drop-down choice among labelled values of T. A value that is not among the options shows the hint
// instead (it never reaches the drop-down). The owner keeps the value and calls setValue after onChanged.
template<class T>
class SelectField final : public SelectFieldBase
{
public:
    using Options = std::vector<std::pair<T, QString>>;

    SelectField(std::optional<T> value, Options options, std::function<void(const T &)> onChanged,
                const QString &hint = {}, bool error = false, bool enabled = true, QWidget *parent = nullptr)
        : SelectFieldBase(hint, error, enabled, parent)
        , m_options(std::move(options))
        , m_onChanged(std::move(onChanged))
    {
        setValue(std::move(value));
    }

    const std::optional<T> &value() const { return m_value; }
    void setValue(std::optional<T> value)
    {
        m_value = std::move(value);
        QStringList labels;
        int shown = -1;
        for (int i = 0; i < int(m_options.size()); ++i) {
            labels << m_options[i].second;
            if (shown < 0 && m_value && m_options[i].first == *m_value)
                shown = i;
        }
        setLabels(labels, shown);
    }
    void setOptions(Options options)
    {
        m_options = std::move(options);
        setValue(m_value);
    }
    const Options &options() const { return m_options; }

protected:
    void picked(int index) override
    {
        if (index < 0 || index >= int(m_options.size()) || !m_onChanged)
            return;
        const T chosen = m_options[index].first;
        const auto onChanged = m_onChanged;
        onChanged(chosen);
    }

private:
    Options m_options;
    std::function<void(const T &)> m_onChanged;
    std::optional<T> m_value;
};

} // namespace orv
