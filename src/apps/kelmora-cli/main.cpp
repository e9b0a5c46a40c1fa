/*
 * Command-line entry point: answers a lone --version before Qt starts; otherwise it passes the
 * arguments after the program name, the program's folder and a lazy stdin reader to CliApp,
 * flushes both streams and returns CliApp's status.
 */
#include "cli/cliapp.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kelmora-cli (Kelmora) %s\n", KELMORA_VERSION);
        return 0;
    }
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Standard input is read only by a command that asks for it ("post -", "passwd").
    const CliApp::StdinReader readStdin = [] {
        QFile in;
        return in.open(stdin, QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    };
    CliApp cli(out, err);
    const int status = cli.run(QCoreApplication::arguments().mid(1), QCoreApplication::applicationDirPath(), readStdin);
    out.flush();
    err.flush();
    return status;
}
