#pragma once

#include "widgets/page_stack_host.h"

#include "widgets/kit_button.h"

namespace orv {

// The link back to the list at the top of detail pages. Pressing it closes the current page of the
// nearest page stack that holds it (a page that cannot be closed stays).
class BackRow final : public KitButton
{
    Q_OBJECT
public:
    explicit BackRow(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void goBack();
};

} // namespace orv
