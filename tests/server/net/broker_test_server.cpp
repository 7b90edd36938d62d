// The server's socket, sessions, login and dispatcher over a given database, with stand-in pages: every
// page echoes what it got, and the handler of "rules" throws. The Python client's tests use it for
// what the product's own pages never do.
//   broker_test_server DATABASE DIRECTORY

#include <QCoreApplication>
#include <QDebug>
#include <exception>

#include "db_connection.h"
#include "login_lockout.h"
#include "request_dispatcher.h"
#include "request_router.h"
#include "session_table.h"
#include "stub_pages.h"
#include "tcp_server.h"
#include "traffic_journal_store.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        qWarning() << "usage: broker_test_server DATABASE DIRECTORY";
        return 2;
    }
    DbConnection db;
    try {
        db.Connect(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        qWarning() << e.what();
        return 1;
    }
    LoginLockout lockout;
    SessionTable sessions;
    // The stub pages read no journal: it stays unconnected.
    TrafficJournalStore trafficJournal(db.Rules());
    RequestDispatcher dispatcher(db, trafficJournal, StubPages());
    RequestRouter router(db.Users(), db.Audit(), dispatcher, lockout, sessions);
    TcpServer server(router, QString::fromLocal8Bit(argv[2]));
    if (!server.IsListening()) return 1;
    return application.exec();
}
