#pragma once

#include "theme/text_style.h"

#include <QLabel>

namespace orv {

// A wrapping label for data and messages: always plain text, so server or user text that looks like
// markup is shown as it stands.
class PlainLabel final : public QLabel
{
    Q_OBJECT
public:
    explicit PlainLabel(const QString &text = {}, const TextStyle &style = Tx::body(),
                        QWidget *parent = nullptr);

    void setTextStyle(const TextStyle &style);
};

} // namespace orv
