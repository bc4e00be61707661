package dorvan.kelto.rovova.tarvo;

/**
 * An open source:
 * <pre>
 * try (TarvoSource clip = TarvoSource.open("clip.avi")) {
 *     for (int i = 0; i &lt; clip.size(); ++i) {
 *         clip.seek(i);
 *         TarvoFrame frame = clip.read();
 *     }
 * }
 * </pre>
 * The library's failure values become {@link TarvoException}s naming the
 * call and the source; frame buffers are sized from the frame's format.
 */
public final class TarvoSource implements AutoCloseable {
    private final TarvoInterface library;
    private final String name;

    private TarvoSource(int handle, String name) {
        this.library = new TarvoInterface(handle);
        this.name = name;
    }

    public static TarvoSource open(String name) throws TarvoException {
        int handle = TarvoInterface.ext_tarvo_createVSFile(name);
        if (handle < 0) {
            throw new TarvoException("TarvoSource.open - cannot open " + name);
        }
        return new TarvoSource(handle, name);
    }

    public String name() {
        return name;
    }

    /** The format of the frame at the position (a list's members may differ). */
    public TarvoFormat format() throws TarvoException {
        TarvoFormat format = new TarvoFormat();
        check(library.ext_tarvo_getFormat(format), "format");
        return format;
    }

    /** The frame at the position, in a buffer of its own size; the position stays. */
    public TarvoFrame read() throws TarvoException {
        TarvoFormat format = format();
        long bytes = format.frameBytes();
        if (bytes > Integer.MAX_VALUE - 8) {
            throw new TarvoException("TarvoSource.read - " + name + " has frames of " + bytes
                    + " bytes, more than a Java array holds");
        }
        TarvoFrame frame = new TarvoFrame((int) bytes);
        frame.format = format;
        check(library.ext_tarvo_getFrame(frame), "read");
        return frame;
    }

    /** Moves to position modulo the frame count. */
    public void seek(int position) throws TarvoException {
        check(library.ext_tarvo_seek(position), "seek");
    }

    public int position() throws TarvoException {
        int position = library.ext_tarvo_tell();
        if (position < 0) {
            fail("position");
        }
        return position;
    }

    public int size() throws TarvoException {
        int size = library.ext_tarvo_size();
        if (size <= 0) {
            fail("size");
        }
        return size;
    }

    /** Frames per second; 0.0 for a source without a rate (a still, a list). */
    public double fps() {
        return library.ext_tarvo_fps();
    }

    public String type() throws TarvoException {
        String type = library.ext_tarvo_type();
        if ("<none>".equals(type)) {
            fail("type");
        }
        return type;
    }

    @Override
    public void close() {
        if (library.handle >= 0) {
            library.ext_tarvo_destroy();
            library.handle = -1;
        }
    }

    private void check(int result, String call) throws TarvoException {
        if (result != 0) {
            fail(call);
        }
    }

    private void fail(String call) throws TarvoException {
        if (library.handle < 0) {
            throw new TarvoException("TarvoSource." + call + " - " + name + " is closed");
        }
        throw new TarvoException("TarvoSource." + call + " - the library failed on " + name);
    }
}
