// The Telnet Com Port Control codec fed arbitrary server (and client) bytes
// in arbitrary pieces: the pieces never change what comes out, data never
// grows, bytes without IAC are data as they are, and escaped data comes
// back whole.
#include "fuzz.h"
#include "transport/rfc2217.h"

#include <algorithm>

namespace {

struct Taken {
    QByteArray data, reply;
    QList<Rfc2217::Output::Sub> subs;
    bool operator==(const Taken &) const = default;
};

template <typename Peer> Taken feed(Peer &peer, const QByteArray &input, const QList<int> &cuts) {
    Taken t;
    int from = 0;
    QList<int> ends = cuts;
    ends << int(input.size());
    for (int end : ends) {
        end = std::clamp(end, from, int(input.size()));
        const Rfc2217::Output o = peer.feed(input.mid(from, end - from));
        t.data += o.data;
        t.reply += o.reply;
        t.subs += o.subs;
        from = end;
    }
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const quint32 baud = in.ConsumeIntegral<quint32>();
    const int pieces = in.ConsumeIntegralInRange<int>(0, 16);
    QList<int> cuts;
    for (int i = 0; i < pieces; ++i)
        cuts << in.ConsumeIntegralInRange<int>(0, 4096);
    std::sort(cuts.begin(), cuts.end());
    const QByteArray input = Fuzz::rest(in);

    Rfc2217::Client whole, split;
    whole.greeting();
    split.greeting();
    whole.setLine({baud, 8, 1, 1});
    split.setLine({baud, 8, 1, 1});
    const Taken a = feed(whole, input, {});
    const Taken b = feed(split, input, cuts);
    FUZZ_CHECK(a == b);
    FUZZ_CHECK(a.data.size() <= input.size());
    FUZZ_CHECK(whole.pendingAcks() >= 0 && whole.pendingAcks() <= 4);
    FUZZ_CHECK(whole.pendingAcks() == split.pendingAcks());
    FUZZ_CHECK(whole.acknowledged() == split.acknowledged());
    if (!input.contains(char(0xFF)))
        FUZZ_CHECK(a.data == input && a.reply.isEmpty() && !whole.telnetSeen());

    Rfc2217::Server server;
    server.greeting();
    const Taken s = feed(server, input, cuts);
    FUZZ_CHECK(s.data.size() <= input.size());
    // Data escaped on one side is the same data on the other.
    Rfc2217::Server peer;
    FUZZ_CHECK(feed(peer, Rfc2217::escape(input), cuts).data == input);
    return 0;
}
