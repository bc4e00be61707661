package dorvan.kelto;

import java.awt.Canvas;
import java.awt.Dimension;
import java.awt.Graphics;

/**
 * A component that shows one frame, painted by native code (libglimra) at its
 * top-left corner, only within the area being repainted. The frame: rows top
 * first, 3-byte pixels red, green, blue, rows packed.
 */
public class NativePlayer extends Canvas {
    private static final long serialVersionUID = 1L;

    static {
        NativeLibraries.load("glimra");
    }

    private byte[] bitovi;
    private int sirina;
    private int visina;
    private int szpix;

    /** Shows a frame from now on: the fields as the painter reads them, then a repaint. */
    public void show(byte[] rgbTopDown, int width, int height) {
        setFrame(rgbTopDown, width, height, 3);
        if (!getPreferredSize().equals(new Dimension(width, height))) {
            setPreferredSize(new Dimension(width, height));
            invalidate();
        }
        repaint();
    }

    /** Sets the fields as they are; the painter checks them when it paints. */
    public synchronized void setFrame(byte[] bits, int width, int height, int bytesPerPixel) {
        bitovi = bits;
        sirina = width;
        visina = height;
        szpix = bytesPerPixel;
    }

    /** Paints the frame of the fields into this component's drawing surface, within {@code g}'s clip. */
    public native void iscrtajSe(Graphics g);

    @Override
    public void paint(Graphics g) {
        synchronized (this) {
            if (bitovi == null) {
                return;
            }
            iscrtajSe(g);
        }
    }

    /** No clearing first: the frame covers what it repaints. */
    @Override
    public void update(Graphics g) {
        paint(g);
    }
}
