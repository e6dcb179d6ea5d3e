/*
 * Runs one session's requests against the registry. handle builds a complete response and answer
 * writes frames to an AnswerChannel, sending Open rows as they are read. Both paths go through
 * guarded, which turns a VeskError into a failure carrying its message and any other
 * std::exception into a generic failure that is logged with the request name and peer. checkLogin
 * runs before every Open, Apply and Call: it reports a transaction rolled back by
 * expireTransaction, then lets only BeforeLogin methods through before login. apply and call wrap
 * changes in transactions; call handles the three transaction names itself.
 */
#include "ServerEngine.h"

#include "AnswerStream.h"
#include "Frame.h"
#include "ServiceRegistry.h"
#include "StaleRowCheck.h"
#include "TransactionGuard.h"
#include "VeskError.h"
#include "Visibility.h"

#include <QDebug>

namespace vesk::server {

namespace {

// Case-insensitive, as the registry's own lookups are, so "committrans" matches too.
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

// Answers nullopt on success; step hands its result out through references it captured. The text
// of an unexpected exception goes only to the log, never to the client.
template <typename Step>
std::optional<wire::Response> ServerEngine::guarded(const wire::Request &request, Step step)
{
    try {
        step();
        return std::nullopt;
    } catch (const VeskError &error) {
        return wire::Response::failure(request.id, error.message());
    } catch (const std::exception &error) {
        qWarning().noquote() << "internal error in" << request.name << "from" << m_session.peer()
                             << ":" << error.what();
        return wire::Response::failure(request.id, QStringLiteral("Внутренняя ошибка сервера"));
    }
}

// Without an open transaction nothing happens and the flag stays as it was.
void ServerEngine::expireTransaction()
{
    if (!m_session.db().inTransaction())
        return;
    qInfo().noquote() << "idle transaction rolled back:" << m_session.login() << "from"
                      << m_session.peer();
    m_session.db().rollback();
    // The flag waits for the next request that is not a Ping or Cancel; checkLogin reports it and
    // clears it.
    m_transactionExpired = true;
}

wire::Response ServerEngine::handle(const wire::Request &request)
{
    wire::Response response;
    // response is assigned only when dispatch returns; a failure answer already carries
    // request.id.
    if (auto failure = guarded(request, [&] { response = dispatch(request); }))
        return *failure;
    // Set here after dispatch, so open, apply and call never fill id or op themselves.
    response.id = request.id;
    response.op = request.op; // chooses which keys the answer carries
    return response;
}

void ServerEngine::answer(const wire::Request &request, AnswerChannel &channel,
                          qsizetype chunkBytes)
{
    // Error answers are logged within the session's log budget. If encoding the answer throws, the
    // failure answer is encoded in its place, so the peer still gets one answer for the request.
    const auto sendResponse = [&](const wire::Response &response) {
        if (!response.ok)
            m_session.logRequestTrouble(
                QStringLiteral("error answer to %1 : %2").arg(m_session.peer(), response.error));
        QByteArray frame;
        if (auto failure = guarded(
                request, [&] { frame = wire::encodeFrame(wire::encodeResponse(response)); })) {
            qWarning().noquote() << "answer could not be encoded:" << failure->error;
            frame = wire::encodeFrame(wire::encodeResponse(*failure));
        }
        channel.send(frame);
    };
    if (request.op != wire::Op::Open) {
        sendResponse(handle(request));
        return;
    }
    std::optional<OpenAnswer> prepared;
    // checkLogin and prepareOpen run before any frame is sent, so a refusal here is a single
    // failure answer with no rows ahead of it.
    if (auto failure = guarded(request, [&] {
            checkLogin(request);
            prepared = prepareOpen(request);
        })) {
        sendResponse(*failure);
        return;
    }
    // Rows go out as they are read. A failure after the first frame ends the answer with a
    // failure frame; the peer drops what it received.
    auto failure = guarded(request, [&] {
        wire::OpenAnswerWriter out(request.id, prepared->fields, prepared->params, request.stream,
                                   chunkBytes);
        while (!prepared->rows.atEnd()) {
            // A full chunk is sent before the next row is added, with takeFrame(true) while rows
            // remain; the stop request is looked at only after such a send, so a stop takes effect
            // at a chunk boundary.
            if (out.chunkFull()) {
                channel.send(out.takeFrame(true));
                if (channel.stopRequested())
                    throw VeskError(
                        QStringLiteral("Открытие набора данных %1 прервано").arg(request.name));
            }
            prepared->rows.writeRow(out);
            // Without stream the answer builds up in memory; the size is checked after each row,
            // so with the default 8 MiB limit the row that takes frameBytes past 8388608 ends the
            // answer with a failure.
            if (!request.stream &&
                out.frameBytes() > m_session.config().limits.maxWholeAnswerBytes) {
                throw VeskError(
                    QStringLiteral("Ответ набора данных %1 больше %2 байт; запросите его "
                                   "по частям (stream)")
                        .arg(request.name)
                        .arg(m_session.config().limits.maxWholeAnswerBytes));
            }
        }
        // The closing frame goes out even when the source had no rows at all.
        channel.send(out.takeFrame(false));
    });
    if (failure)
        sendResponse(*failure);
}

void ServerEngine::checkLogin(const wire::Request &request)
{
    // Ping and Cancel bypass both the expiry notice and the login gate, so a ping does not use up
    // the notice.
    if (request.op == wire::Op::Ping || request.op == wire::Op::Cancel)
        return;
    // The flag is cleared before the throw, so only one request is told and the one after it runs
    // normally.
    if (m_transactionExpired) {
        m_transactionExpired = false;
        throw VeskError(QStringLiteral("Транзакция отменена: она оставалась без действий "
                                       "дольше допустимого, изменения не сохранены"));
    }
    if (m_session.isLoggedIn())
        return;
    // Before login only a Call of a registered method declared BeforeLogin passes; Open, Apply and
    // unknown method names all get the login refusal.
    const MethodDef *method =
        request.op == wire::Op::Call ? m_registry.method(request.name) : nullptr;
    if (!method || method->access.kind != Access::Kind::BeforeLogin)
        throw VeskError(QStringLiteral("Вход в систему не выполнен: сначала вызовите DoLogin"));
}

wire::Response ServerEngine::dispatch(const wire::Request &request)
{
    checkLogin(request);
    switch (request.op) {
    // Reached only from handle; answer serves Open through prepareOpen and its own row loop.
    case wire::Op::Open:
        return open(request);
    case wire::Op::Apply:
        return apply(request);
    case wire::Op::Call:
        return call(request);
    case wire::Op::Ping:
    case wire::Op::Cancel: // nothing streams outside answer(): nothing to stop
        break;
    }
    // Ping and Cancel get an empty response, which handle then stamps with id and op.
    return wire::Response();
}

ServerEngine::OpenAnswer ServerEngine::prepareOpen(const wire::Request &request)
{
    const ProviderDef *provider = m_registry.provider(request.name);
    if (!provider)
        throw VeskError(QStringLiteral("Неизвестный провайдер %1").arg(request.name));
    OpenAnswer answer;
    answer.fields = provider->fields;
    answer.params = request.params;
    ParamList params(answer.params);
    // Access is checked against the request's parameters before the provider opens anything.
    Visibility(m_session).check(provider->access, params);
    answer.rows = provider->open(m_session, params);
    // A Null @RETURN_VALUE is set to integer 0 after the provider has run.
    if (params.isNull(u"@RETURN_VALUE"))
        params.setValue(u"@RETURN_VALUE", FieldType::Integer, 0);
    return answer;
}

wire::Response ServerEngine::open(const wire::Request &request)
{
    OpenAnswer answer = prepareOpen(request);
    wire::Response response;
    response.packet.fields = std::move(answer.fields);
    response.packet.params = std::move(answer.params);
    // toList reads every row into the response, so handle holds the whole result in memory, with
    // no maxWholeAnswerBytes check.
    response.packet.rows = answer.rows.toList();
    return response;
}

wire::Response ServerEngine::apply(const wire::Request &request)
{
    const ProviderDef *provider = m_registry.provider(request.name);
    if (!provider)
        throw VeskError(QStringLiteral("Неизвестный провайдер %1").arg(request.name));
    if (!provider->applyRow)
        throw VeskError(QStringLiteral("Провайдер %1 не принимает изменения").arg(request.name));
    // A copy, because the request is const and the provider may write to its parameters.
    QList<Param> paramValues = request.params;
    ParamList params(paramValues);
    wire::Response response;
    Database &db = m_session.db();
    // Inside the workstation's transaction one savepoint for the whole call, so that a refused
    // apply takes back only itself; otherwise a transaction of its own.
    const bool nested = db.inTransaction();
    TransactionGuard transaction(db);
    if (nested)
        db.exec(QStringLiteral("SAVEPOINT apply_call"));
    StaleRowCheck staleRows(*provider, m_session, params);
    // All rows or none: the first refused row stops the save and undoes the others.
    int at = 0;
    // at names the row being handled when something is refused, and it goes into the error.
    try {
        // A provider that takes the rows at once first has every row checked.
        for (; provider->beforeRows && at < request.delta.size(); ++at)
            Visibility(m_session).check(provider->applyAccess, request.delta.at(at));
        // Reset so that a refusal from beforeRows reports index 0 and the handling loop starts
        // from the first row.
        at = 0;
        if (provider->beforeRows)
            provider->beforeRows(m_session, params, request.delta);
        for (; at < request.delta.size(); ++at) {
            const DeltaRow &row = request.delta.at(at);
            // Without beforeRows each row is checked just before its own handler runs.
            if (!provider->beforeRows)
                Visibility(m_session).check(provider->applyAccess, row);
            // Rows that StaleRowCheck reports as already deleted are skipped without calling the
            // handler; every other row passes require first.
            if (staleRows.alreadyDeleted(row))
                continue;
            staleRows.require(row);
            provider->applyRow(m_session, params, row);
        }
    } catch (const VeskError &error) {
        // Rolling back to the savepoint and releasing it undoes this call's rows while the
        // workstation's transaction stays open; without nesting the guard leaves scope without
        // commit.
        if (nested) {
            db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT apply_call"));
            db.exec(QStringLiteral("RELEASE SAVEPOINT apply_call"));
        }
        // Only the first refusal is reported, with its row index, and it is returned rather than
        // thrown.
        response.apply.errorCount = 1;
        response.apply.errors.append({at, error.message()});
        return response;
    }
    if (nested)
        db.exec(QStringLiteral("RELEASE SAVEPOINT apply_call"));
    transaction.commit();
    return response;
}

bool ServerEngine::transactionCall(const QString &name)
{
    // Matched by the name as clients send it; a second begin while one is open is refused, not
    // nested.
    if (isOneOf(name, "BeginTruns")) {
        if (m_session.db().inTransaction())
            throw VeskError(QStringLiteral("Транзакция уже открыта"));
        m_session.db().beginDeferred();
        return true;
    }
    // Commit or rollback without an open transaction is refused.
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
    // The three transaction names answer 1 and bypass the registry and access checks.
    if (transactionCall(request.name)) {
        response.result = 1;
        return response;
    }
    const MethodDef *method = m_registry.method(request.name);
    if (!method)
        throw VeskError(QStringLiteral("Неизвестный метод %1").arg(request.name));
    // MethodArgs is built on response.args, so values a method writes to its by-reference
    // arguments travel back in the answer.
    response.args = request.args;
    MethodArgs args(method->name, response.args);
    Visibility(m_session).check(method->access, args);
    // A method that changes data runs inside a TransactionGuard and commits only when call
    // returns; a throw leaves the guard uncommitted.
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
