// quilmark-pkt: lists the packets of a P100.NET-style file (stub, being written).
int main() { return 0; }
