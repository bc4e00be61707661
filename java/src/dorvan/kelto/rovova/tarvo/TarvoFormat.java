package dorvan.kelto.rovova.tarvo;

/** The format of a frame, as {@link TarvoInterface#ext_tarvo_getFormat} writes it. */
public class TarvoFormat {
    public int width;
    public int height;
    /** Bytes per pixel: 1 grey, 3 red, green, blue. */
    public int szPixel;
    /** Bytes per row: width times szPixel, rows packed. */
    public int szLine;

    /** Bytes of one frame of this format. */
    public long frameBytes() {
        return (long) szLine * height;
    }

    @Override
    public String toString() {
        return width + " x " + height + " x " + szPixel;
    }
}
