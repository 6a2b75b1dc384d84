#include "widgets/layout_kit.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv::lay {

namespace {

template<class L> L *bare(L *layout, int spacing)
{
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing != kStyleSpacing)
        layout->setSpacing(spacing);
    return layout;
}

template<class L> L *nested(QBoxLayout *parent, int spacing)
{
    auto *layout = bare(new L, spacing);
    parent->addLayout(layout);
    return layout;
}

} // namespace

QVBoxLayout *column(QWidget *owner, int spacing)
{
    return bare(new QVBoxLayout(owner), spacing);
}

QHBoxLayout *row(QWidget *owner, int spacing)
{
    return bare(new QHBoxLayout(owner), spacing);
}

QGridLayout *grid(QWidget *owner, int spacing)
{
    return bare(new QGridLayout(owner), spacing);
}

QVBoxLayout *column(QBoxLayout *parent, int spacing)
{
    return nested<QVBoxLayout>(parent, spacing);
}

QHBoxLayout *row(QBoxLayout *parent, int spacing)
{
    return nested<QHBoxLayout>(parent, spacing);
}

QGridLayout *grid(QBoxLayout *parent, int spacing)
{
    return nested<QGridLayout>(parent, spacing);
}

QVBoxLayout *column(std::nullptr_t, int spacing)
{
    return bare(new QVBoxLayout, spacing);
}

QHBoxLayout *row(std::nullptr_t, int spacing)
{
    return bare(new QHBoxLayout, spacing);
}

QGridLayout *grid(std::nullptr_t, int spacing)
{
    return bare(new QGridLayout, spacing);
}

QScrollArea *scrollArea(QWidget *content, ScrollBars bars)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    if (bars == ScrollBars::VerticalOnly)
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (content)
        scroll->setWidget(content);
    return scroll;
}

void clear(QLayout *layout, Drop drop)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            if (drop.now) {
                delete w;
            } else {
                if (drop.hide)
                    w->hide();
                if (drop.detach)
                    w->setParent(nullptr);
                w->deleteLater();
            }
        } else if (QLayout *inner = item->layout()) {
            clear(inner, drop);
        }
        delete item;
    }
}

} // namespace orv::lay
