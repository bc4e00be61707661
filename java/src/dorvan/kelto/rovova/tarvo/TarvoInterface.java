package dorvan.kelto.rovova.tarvo;

import dorvan.kelto.NativeLibraries;

/**
 * The library's eleven functions, one native method each (libtarvo_jni).
 * Results are the library's own, failure values included: -1, 0, 0.0 or
 * "&lt;none&gt;", with the reason on the standard error stream.
 * {@link TarvoSource} is the convenient way in.
 */
public class TarvoInterface {
    static {
        NativeLibraries.load("tarvo_jni");
    }

    /** The source this object works on; -1 before one is opened. */
    public int handle = -1;

    public TarvoInterface() {
    }

    public TarvoInterface(int handle) {
        this.handle = handle;
    }

    /** A new handle for a file, list or directory name; -1 on failure. */
    public static native int ext_tarvo_createVSFile(String name);

    /** Live sources cannot be opened: always -1. */
    public static native int ext_tarvo_createVSGrab(String name);

    public native int ext_tarvo_destroy();

    /**
     * Fetches the frame at the position and writes its format into the int
     * fields width, height, szPixel and szLine of {@code format} (a
     * {@link TarvoFormat}, or any object with these fields); 0 or -1, and on
     * -1 the fields keep their values.
     */
    public native int ext_tarvo_getFormat(Object format);

    /**
     * Copies the frame at the position into the byte array field bits of
     * {@code frame} (a {@link TarvoFrame}, or any object with the fields
     * byte[] bits and int msDayUtc) and its time stamp into msDayUtc; 0 or -1,
     * and on -1 nothing is written. An array too short for the frame raises
     * an exception and nothing is written; bytes past the frame are kept.
     */
    public native int ext_tarvo_getFrame(Object frame);

    public native int ext_tarvo_seek(int position);

    public native int ext_tarvo_tell();

    public native double ext_tarvo_fps();

    public native int ext_tarvo_size();

    public native String ext_tarvo_type();

    public native String ext_tarvo_asciiDescriptor();
}
