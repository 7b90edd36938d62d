// Replaces the configuration of a database and dies half-way, as a server killed during an import:
//   import_interrupter DB
// Stores a book, a rule and a new network mode inside the replacement, then kills itself.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "configuration_writer.h"
#include "db_connection.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s DB\n", argv[0]);
        return 2;
    }
    DbConnection db;
    db.Connect(QString::fromLocal8Bit(argv[1]));
    db.Configuration().ReplaceConfiguration([](configuration_writer_t& writer) {
        ReferenceBookValue book;
        book.name = "Половина";
        book.visible = true;
        const int id = writer.AddRefBook(book, true);
        AdvancedRuleValue rule;
        rule.name = "Половина";
        rule.action = "DROP";
        rule.src.append(book);
        rule.src.back().id = id;
        writer.AddRule(rule);
        writer.SetNetMode(kNetModeFullBlock);
        fflush(stdout);
        kill(getpid(), SIGKILL);
        return true;
    });
    return 1;
}
