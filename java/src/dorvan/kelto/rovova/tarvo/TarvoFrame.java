package dorvan.kelto.rovova.tarvo;

/**
 * One frame: {@code bits} holds the rows packed, bottom row first, 3-byte
 * pixels red first; {@code msDayUtc} its time stamp in milliseconds.
 */
public class TarvoFrame {
    public byte[] bits;
    public int msDayUtc;
    /** The frame's format, where the reader knows it ({@link TarvoSource#read}); the binding ignores it. */
    public TarvoFormat format;

    public TarvoFrame() {
    }

    public TarvoFrame(int bytes) {
        bits = new byte[bytes];
    }
}
