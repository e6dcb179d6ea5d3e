#pragma once

#include "Database.h"

namespace vesk::server {

// Runs a block in a transaction of its own unless one is already open; rolls back unless
// commit() is reached.
class TransactionGuard
{
public:
    explicit TransactionGuard(Database &db);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;
    void commit();

private:
    Database &m_db; // not owned
    bool m_own = false;
};

} // namespace vesk::server
