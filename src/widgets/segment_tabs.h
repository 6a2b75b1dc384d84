#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QHBoxLayout;
class QVariantAnimation;

namespace orv {

// The untyped part of SegmentTabs: segments by index on a grey rounded track; the selected one is raised
// and its label ink and semi-bold, and the raised block slides over 140 ms when the selection changes.
class SegmentTabsBase : public QWidget
{
    Q_OBJECT
public:
    int count() const { return int(m_segments.size()); }
    // -1 when no segment is selected.
    int selectedIndex() const { return m_selected; }
    QAbstractButton *segment(int index) const;
    bool isCompact() const { return m_compact; }

Q_SIGNALS:
    // A segment was pressed (also the selected one); the owner decides what is selected.
    void segmentPressed(int index);

protected:
    SegmentTabsBase(bool compact, QWidget *parent);
    ~SegmentTabsBase() override;

    void setLabels(const QStringList &labels);
    void setSelectedIndex(int index);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF targetBlock() const;

    bool m_compact;
    int m_selected = -1;
    std::vector<QAbstractButton *> m_segments;
    QHBoxLayout *m_row;
    QVariantAnimation *m_slide;
    QRectF m_block;
};

// A segmented switch over values of T: items are (value, label) pairs in display order. Pressing a
// segment calls onChanged with its value; the owner then calls setSelected. A selected value that
// matches no item selects no segment.
template<class T> class SegmentTabs final : public SegmentTabsBase
{
public:
    using Items = std::vector<std::pair<T, QString>>;

    SegmentTabs(Items items, std::optional<T> selected, std::function<void(const T &)> onChanged,
                bool compact = false, QWidget *parent = nullptr)
        : SegmentTabsBase(compact, parent)
        , m_items(std::move(items))
        , m_onChanged(std::move(onChanged))
    {
        QStringList labels;
        for (const auto &item : m_items)
            labels << item.second;
        setLabels(labels);
        setSelected(std::move(selected));
        connect(this, &SegmentTabsBase::segmentPressed, this, [this](int index) { pressed(index); });
    }

    const std::optional<T> &selected() const { return m_value; }

    void setSelected(std::optional<T> value)
    {
        m_value = std::move(value);
        int index = -1;
        for (int i = 0; m_value && i < int(m_items.size()); ++i) {
            if (m_items[i].first == *m_value) {
                index = i;
                break;
            }
        }
        setSelectedIndex(index);
    }

private:
    void pressed(int index)
    {
        if (!m_onChanged || index < 0 || index >= int(m_items.size()))
            return;
        const auto call = m_onChanged;
        call(m_items[index].first);
    }

    Items m_items;
    std::function<void(const T &)> m_onChanged;
    std::optional<T> m_value;
};

} // namespace orv
