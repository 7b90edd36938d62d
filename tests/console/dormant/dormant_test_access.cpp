/*
 * Test-only access that drops HttpClient's shared instance and builds a DataBase on a given path.
 */
#include "console_test_access.h"
#include "data_base.h"
#include "http_client.h"

void ConsoleTestAccess::ForgetHttpClient() {
    HttpClient::instance_.reset();
}

std::unique_ptr<DataBase> ConsoleTestAccess::MakeDataBase(const QString& path) {
    return std::unique_ptr<DataBase>(new DataBase(path));
}
