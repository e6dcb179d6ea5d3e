#include "TcpListener.h"

#include "SessionWorker.h"

#include <QThread>

namespace vesk::server {

TcpListener::TcpListener(const ServiceRegistry &registry, ServerConfig config, QObject *parent)
    : QTcpServer(parent), m_registry(registry), m_config(std::move(config))
{}

TcpListener::~TcpListener()
{
    close();
    // Sessions still running hold references to the configuration and the throttle.
    const auto threads = findChildren<QThread *>(QString(), Qt::FindDirectChildrenOnly);
    for (QThread *thread : threads) {
        thread->quit();
        thread->wait();
    }
}

void TcpListener::incomingConnection(qintptr socketDescriptor)
{
    auto *thread = new QThread(this);
    auto *worker = new SessionWorker(socketDescriptor, m_registry, m_config, m_throttle);
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &SessionWorker::start);
    connect(worker, &SessionWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace vesk::server
