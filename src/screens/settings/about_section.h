#pragma once

#include <QWidget>

namespace orv {

struct Services;

// The client's identity, the server's version, the server address and the self-update with a check.
class AboutSection final : public QWidget
{
    Q_OBJECT

public:
    explicit AboutSection(Services &services, QWidget *parent = nullptr);

    // The update banner's text, empty when none is shown.
    QString bannerText() const;

private:
    void rebuild();

    Services &m_services;
    QWidget *m_card = nullptr;
    QString m_banner;
};

} // namespace orv
