#pragma once

#include <QWidget>

namespace orv {

// A box of the given height with a 26-pixel spinner in its centre.
class LoadingBox final : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingBox(int height = 240, QWidget *parent = nullptr);
};

} // namespace orv
