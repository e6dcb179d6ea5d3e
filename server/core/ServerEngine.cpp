#include "ServerEngine.h"

#include "ServiceRegistry.h"
#include "StaleRowCheck.h"
#include "TransactionGuard.h"
#include "VeskError.h"
#include "Visibility.h"

#include <QDebug>

namespace vesk::server {

namespace {

bool isOneOf(const QString &name, const char *candidate)
{
    return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0;
}

} // namespace

ServerEngine::ServerEngine(const ServiceRegistry &registry, const ServerConfig &config,
                           LoginThrottle &throttle, QString peer)
    : m_registry(registry), m_session(config, throttle, std::move(peer))
{
    registerDecimalType();
}

wire::Response ServerEngine::handle(const wire::Request &request)
{
    try {
        wire::Response response = dispatch(request);
        response.id = request.id;
        response.op = request.op; // chooses which keys the answer carries
        return response;
    } catch (const VeskError &error) {
        return wire::Response::failure(request.id, error.message());
    } catch (const std::exception &error) {
        qWarning().noquote() << "internal error in" << request.name << "from" << m_session.peer()
                             << ":" << error.what();
        return wire::Response::failure(request.id, QStringLiteral("Внутренняя ошибка сервера"));
    }
}

void ServerEngine::expireTransaction()
{
    if (!m_session.db().inTransaction())
        return;
    qInfo().noquote() << "idle transaction rolled back:" << m_session.login() << "from"
                      << m_session.peer();
    m_session.db().rollback();
    m_transactionExpired = true;
}

wire::Response ServerEngine::dispatch(const wire::Request &request)
{
    if (request.op == wire::Op::Ping)
        return wire::Response();
    if (m_transactionExpired) {
        m_transactionExpired = false;
        throw VeskError(QStringLiteral("Транзакция отменена: она оставалась без действий "
                                       "дольше допустимого, изменения не сохранены"));
    }
    if (!m_session.isLoggedIn()) {
        const MethodDef *method =
            request.op == wire::Op::Call ? m_registry.method(request.name) : nullptr;
        if (!method || method->access.kind != Access::Kind::BeforeLogin)
            throw VeskError(QStringLiteral("Вход в систему не выполнен: сначала вызовите DoLogin"));
    }
    switch (request.op) {
    case wire::Op::Open:
        return open(request);
    case wire::Op::Apply:
        return apply(request);
    case wire::Op::Call:
        return call(request);
    case wire::Op::Ping:
        break;
    }
    return wire::Response();
}

wire::Response ServerEngine::open(const wire::Request &request)
{
    const ProviderDef *provider = m_registry.provider(request.name);
    if (!provider)
        throw VeskError(QStringLiteral("Неизвестный провайдер %1").arg(request.name));
    wire::Response response;
    response.packet.params = request.params;
    ParamList params(response.packet.params);
    Visibility(m_session).check(provider->access, params);
    response.packet.rows = provider->open(m_session, params);
    response.packet.fields = provider->fields;
    if (params.isNull(u"@RETURN_VALUE"))
        params.setValue(u"@RETURN_VALUE", FieldType::Integer, 0);
    return response;
}

wire::Response ServerEngine::apply(const wire::Request &request)
{
    const ProviderDef *provider = m_registry.provider(request.name);
    if (!provider)
        throw VeskError(QStringLiteral("Неизвестный провайдер %1").arg(request.name));
    if (!provider->applyRow)
        throw VeskError(QStringLiteral("Провайдер %1 не принимает изменения").arg(request.name));
    QList<Param> paramValues = request.params;
    ParamList params(paramValues);
    wire::Response response;
    TransactionGuard transaction(m_session.db());
    StaleRowCheck staleRows(*provider, m_session, params);
    // All rows or none: the first refused row stops the save and undoes the others.
    for (int i = 0; i < request.delta.size(); ++i) {
        try {
            Visibility(m_session).check(provider->applyAccess, request.delta.at(i));
            staleRows.require(request.delta.at(i));
            provider->applyRow(m_session, params, request.delta.at(i));
        } catch (const VeskError &error) {
            response.apply.errorCount = 1;
            response.apply.errors.append({i, error.message()});
            return response;
        }
    }
    transaction.commit();
    return response;
}

bool ServerEngine::transactionCall(const QString &name)
{
    if (isOneOf(name, "BeginTruns")) {
        if (m_session.db().inTransaction())
            throw VeskError(QStringLiteral("Транзакция уже открыта"));
        m_session.db().beginDeferred();
        return true;
    }
    if (isOneOf(name, "CommitTrans") || isOneOf(name, "RollbackTrans")) {
        if (!m_session.db().inTransaction())
            throw VeskError(QStringLiteral("Транзакция не открыта"));
        if (isOneOf(name, "CommitTrans"))
            m_session.db().commit();
        else
            m_session.db().rollback();
        return true;
    }
    return false;
}

wire::Response ServerEngine::call(const wire::Request &request)
{
    wire::Response response;
    if (transactionCall(request.name)) {
        response.result = 1;
        return response;
    }
    const MethodDef *method = m_registry.method(request.name);
    if (!method)
        throw VeskError(QStringLiteral("Неизвестный метод %1").arg(request.name));
    response.args = request.args;
    MethodArgs args(method->name, response.args);
    Visibility(m_session).check(method->access, args);
    if (method->changesData) {
        TransactionGuard transaction(m_session.db());
        response.result = method->call(m_session, args);
        transaction.commit();
    } else {
        response.result = method->call(m_session, args);
    }
    return response;
}

} // namespace vesk::server
