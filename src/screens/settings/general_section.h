#pragma once

#include <QWidget>

#include <functional>

namespace orv {

struct Services;

// The general settings: language, row height, the remembered menu width, the keyboard note; for
// administrators the web-entry and material-request cards; the face settings card last.
class GeneralSection final : public QWidget
{
    Q_OBJECT

public:
    GeneralSection(Services &services, std::function<QWidget *(QWidget *)> faceCard, QWidget *parent = nullptr);

private:
    void rebuild();

    Services &m_services;
    std::function<QWidget *(QWidget *)> m_faceCard;
    QWidget *m_generalCard = nullptr;
};

} // namespace orv
