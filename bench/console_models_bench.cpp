// The console's models through the real server inside tests/sandbox/run: the traffic and audit journals, the
// rules of one mode, the accounts and the self-test page. For each, the time from an operation of the screen
// (a new model or page, a filter) to what it shows, beside the server's own answer time for the same request
// (a raw request on a connection of its own, read whole but not parsed), and the longest time the console's
// event loop stood still meanwhile: what the window would freeze for; beside it the longest that the console
// worked between two turns, which is what of a freeze is its own.
// Each round measures the model, then the reference, so that both meet the same load of the machine.
//   console_models_bench SOCKET_PATH LOGIN PASSWORD ROUNDS TRAFFIC_FILTER AUDIT_FILTER RULES_MODE
//   SELFTEST_ROUNDS
// TRAFFIC_FILTER: a JSON array [rule name, action, from, to]; AUDIT_FILTER: [initiator, event, from, to];
// RULES_MODE: the network mode whose user filters are listed. The self-test page is measured
// SELFTEST_ROUNDS times (the server asks the service manager, which may take its time).
// Prints one line per case (see Report).

#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "journal_audit_model.h"
#include "journal_model.h"
#include "rules_model.h"
#include "self_test_page.h"
#include "socket_connection.h"
#include "users_model.h"
#include "wire_format.h"
#include "wrap_tcp_client.h"

namespace {

struct sample_t {
    double modelMs = 0;
    double serverMs = 0;
    double freezeMs = 0;
    double workMs = 0;
    int rows = 0;
    size_t answerBytes = 0;
};

// The processor time of the calling thread.
qint64 ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The longest time between two turns of the event loop, from Start() to Stop(), and the most processor time
// that the GUI thread spent between two turns: its own work. A freeze longer than that work is time that the
// thread waited for a processor that other work held.
class FreezeMeter {
  public:
    struct stand_still_t {
        double longestMs;
        double workMs;
    };

    FreezeMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Turn(); });
    }
    void Start() {
        longestNs_ = 0;
        workNs_ = 0;
        since_.start();
        cpuSince_ = ThreadCpuNs();
        timer_.start();
    }
    stand_still_t Stop() {
        Turn();
        timer_.stop();
        return {double(longestNs_) / 1e6, double(workNs_) / 1e6};
    }

  private:
    void Turn() {
        const qint64 cpu = ThreadCpuNs();
        longestNs_ = std::max(longestNs_, since_.nsecsElapsed());
        workNs_ = std::max(workNs_, cpu - cpuSince_);
        since_.restart();
        cpuSince_ = cpu;
    }

    QTimer timer_;
    QElapsedTimer since_;
    qint64 cpuSince_ = 0;
    qint64 longestNs_ = 0;
    qint64 workNs_ = 0;
};

// The same request as the model's, sent raw.
struct reference_t {
    std::string page;
    std::string action;
    QJsonObject data;
};

template <typename Model>
void WaitLoaded(const Model& model) {
    QEventLoop loop;
    QObject::connect(&model, &Model::busyChanged, &loop, [&] {
        if (!model.busy()) loop.quit();
    });
    if (model.busy()) loop.exec();
}

int Rows(const QAbstractItemModel& model) {
    return model.rowCount();
}

// The self-test page shows one state.
int Rows(const SelfTestPage& page) {
    return page.info().isEmpty() ? 0 : 1;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void Report(const char* name, const std::vector<sample_t>& samples) {
    std::vector<double> model, server, onTop;
    double freeze = 0;
    double work = 0;
    for (const sample_t& sample : samples) {
        model.push_back(sample.modelMs);
        server.push_back(sample.serverMs);
        onTop.push_back(sample.modelMs - sample.serverMs);
        freeze = std::max(freeze, sample.freezeMs);
        work = std::max(work, sample.workMs);
    }
    std::printf(
        "case %s: rows %d, answer %zu bytes, model p50 %.1f ms, server p50 %.1f ms, "
        "console on top p50 %.1f ms, longest freeze %.1f ms, longest work %.1f ms\n",
        name, samples.back().rows, samples.back().answerBytes, Median(model), Median(server), Median(onTop),
        freeze, work);
    std::fflush(stdout);
}

class Bench {
  public:
    Bench(const std::string& path, const std::string& login, const std::string& password, int rounds)
        : raw_(path), rounds_(rounds) {
        session_ = raw_.Login(login, password);
        if (session_.empty() || !WrapTcpClient::GetInstance("127.0.0.1", 65000)
                                     ->Login(QString::fromStdString(login), QString::fromStdString(password))
                                     .isEmpty()) {
            std::fprintf(stderr, "console_models_bench: login refused\n");
            std::exit(1);
        }
    }

    int Rounds() const { return rounds_; }

    // `operate` starts a load of `model` and returns it; `reference` is the request that the model sent.
    template <typename Model>
    std::vector<sample_t> Measure(const std::function<Model&()>& operate,
                                  const std::function<reference_t(const Model&)>& reference, int rounds) {
        std::vector<sample_t> samples;
        for (int round = 0; round < rounds; ++round) {
            sample_t sample;
            QElapsedTimer elapsed;
            meter_.Start();
            elapsed.start();
            Model& model = operate();
            WaitLoaded(model);
            sample.modelMs = double(elapsed.nsecsElapsed()) / 1e6;
            const FreezeMeter::stand_still_t stood = meter_.Stop();
            sample.freezeMs = stood.longestMs;
            sample.workMs = stood.workMs;
            sample.rows = Rows(model);

            const reference_t sent = reference(model);
            const QByteArray data = QJsonDocument(sent.data).toJson(QJsonDocument::Indented);
            const std::string frame = net_protocol::EncodeRequestFrame(
                session_, sent.page, sent.action, std::string_view(data.data(), size_t(data.size())));
            elapsed.start();
            sample.answerBytes = raw_.Request(frame).size();
            sample.serverMs = double(elapsed.nsecsElapsed()) / 1e6;
            samples.push_back(sample);
        }
        return samples;
    }

  private:
    SocketConnection raw_;
    std::string session_;
    int rounds_;
    FreezeMeter meter_;
};

template <typename Model>
std::function<reference_t(const Model&)> ListOf(const std::string& page) {
    return [page](const Model& model) { return reference_t{page, "list", model.Filter()}; };
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 9) {
        std::fprintf(stderr,
                     "usage: console_models_bench SOCKET_PATH LOGIN PASSWORD ROUNDS TRAFFIC_FILTER "
                     "AUDIT_FILTER RULES_MODE SELFTEST_ROUNDS\n");
        return 2;
    }
    Bench bench(argv[1], argv[2], argv[3], std::stoi(argv[4]));
    const QJsonArray traffic = QJsonDocument::fromJson(argv[5]).array();
    const QJsonArray audit = QJsonDocument::fromJson(argv[6]).array();
    const int rulesMode = std::stoi(argv[7]);
    const int selftestRounds = std::stoi(argv[8]);

    std::unique_ptr<JournalModel> journal;
    Report("traffic journal, first load", bench.Measure<JournalModel>(
                                              [&]() -> JournalModel& {
                                                  journal = std::make_unique<JournalModel>();
                                                  return *journal;
                                              },
                                              ListOf<JournalModel>("journal"), bench.Rounds()));
    Report("traffic journal, filter", bench.Measure<JournalModel>(
                                          [&]() -> JournalModel& {
                                              journal->setFilterEvents(
                                                  traffic.at(0).toString(), traffic.at(1).toString(),
                                                  traffic.at(2).toString(), traffic.at(3).toString());
                                              return *journal;
                                          },
                                          ListOf<JournalModel>("journal"), bench.Rounds()));
    std::unique_ptr<JournalAuditModel> auditModel;
    Report("audit journal, first load", bench.Measure<JournalAuditModel>(
                                            [&]() -> JournalAuditModel& {
                                                auditModel = std::make_unique<JournalAuditModel>();
                                                return *auditModel;
                                            },
                                            ListOf<JournalAuditModel>("journal_audit"), bench.Rounds()));
    Report("audit journal, filter", bench.Measure<JournalAuditModel>(
                                        [&]() -> JournalAuditModel& {
                                            auditModel->setFilterAudit(
                                                audit.at(0).toString(), audit.at(1).toInt(),
                                                audit.at(2).toString(), audit.at(3).toString());
                                            return *auditModel;
                                        },
                                        ListOf<JournalAuditModel>("journal_audit"), bench.Rounds()));

    // As a filters page makes its user filters' model: both properties at once.
    std::unique_ptr<RulesModel> rules;
    Report("rules list, first load",
           bench.Measure<RulesModel>(
               [&]() -> RulesModel& {
                   rules = std::make_unique<RulesModel>();
                   rules->setFwmode(rulesMode);
                   rules->setFwtype(2);
                   return *rules;
               },
               [rulesMode](const RulesModel&) {
                   return reference_t{"rules", "list", {{"fwmode", rulesMode}, {"fwtype", 2}}};
               },
               bench.Rounds()));
    std::unique_ptr<UsersModel> users;
    Report("users list, first load", bench.Measure<UsersModel>(
                                         [&]() -> UsersModel& {
                                             users = std::make_unique<UsersModel>();
                                             return *users;
                                         },
                                         [](const UsersModel&) {
                                             return reference_t{"users", "list", {}};
                                         },
                                         bench.Rounds()));
    std::unique_ptr<SelfTestPage> selfTest;
    Report("self-test page, state read", bench.Measure<SelfTestPage>(
                                             [&]() -> SelfTestPage& {
                                                 selfTest = std::make_unique<SelfTestPage>();
                                                 selfTest->getSelftestInfo();
                                                 return *selfTest;
                                             },
                                             [](const SelfTestPage&) {
                                                 return reference_t{"journal_audit", "last_selftest", {}};
                                             },
                                             selftestRounds));
    return 0;
}
