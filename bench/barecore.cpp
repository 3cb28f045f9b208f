// bench_barecore: loads Qt Core and Qt Serial Port, as t3208ctl does, and
// exits: what any program built on them spends before its first line runs.
#include <QSerialPortInfo>

int main() {
    // A call into each library, so that neither is dropped at link time.
    return QSerialPortInfo::standardBaudRates().isEmpty() ? 1 : 0;
}
