package dorvan.kelto.tests;

import dorvan.kelto.NativePlayer;

import java.awt.BorderLayout;
import java.awt.Color;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Graphics;
import java.awt.Point;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.Toolkit;
import java.awt.image.BufferedImage;
import java.lang.reflect.InvocationTargetException;

/**
 * NativePlayer on a real X server (run through with_xvfb.sh): the painted
 * pixels, read back from the screen, are the frame's, upright and in its
 * colours, for an odd and an even width; a repaint of a damaged area paints
 * that area alone; fields the painter cannot draw end in exceptions with
 * their texts, after which painting still works (the surface was released).
 */
public final class TestNativePlayer {
    private final Checks checks = new Checks();
    private final Robot robot;
    private Frame window;
    private NativePlayer view;

    private TestNativePlayer() throws java.awt.AWTException {
        robot = new Robot();
    }

    public static void main(String[] args) throws java.lang.Exception {
        TestNativePlayer test = new TestNativePlayer();
        test.openWindow();
        test.paintsTheFrameUpright(37, 23);
        test.paintsTheFrameUpright(64, 48);
        test.repaintsADamagedAreaAlone();
        test.refusesWhatItCannotDraw();
        test.componentWithoutSurfaceIsRefused();
        test.paintsTheFrameUpright(5, 3);
        EventQueue.invokeAndWait(() -> test.window.dispose());
        test.checks.finish("TestNativePlayer");
    }

    /** A frame whose every pixel differs from its neighbours: rows top first, red first. */
    static byte[] testFrame(int width, int height) {
        byte[] rgb = new byte[width * height * 3];
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    rgb[(y * width + x) * 3 + c] = (byte) (x * (7 + c) + y * (3 + 5 * c) + c * 60);
                }
            }
        }
        return rgb;
    }

    private void openWindow() throws java.lang.Exception {
        EventQueue.invokeAndWait(() -> {
            window = new Frame("TestNativePlayer");
            view = new NativePlayer();
            view.setBackground(Color.BLACK);
            window.add(view, BorderLayout.CENTER);
            window.setBounds(0, 0, 200, 160);  // where the server puts it without a window manager
            window.setVisible(true);
        });
        settle();
    }

    private void settle() {
        robot.waitForIdle();
        Toolkit.getDefaultToolkit().sync();
        robot.waitForIdle();
    }

    private BufferedImage capture(int width, int height) throws java.lang.Exception {
        Point[] at = new Point[1];
        EventQueue.invokeAndWait(() -> at[0] = view.getLocationOnScreen());
        return robot.createScreenCapture(new Rectangle(at[0].x, at[0].y, width, height));
    }

    /**
     * The count of pixels of the view's top-left corner that differ from the
     * frame inside {@code area} (black outside). The X server draws in its own
     * time, which the event queue does not wait for: the screen is read again
     * until it matches, for 10 s at most.
     */
    private int mismatchesOnScreen(byte[] rgb, int width, int height, Rectangle area, String what)
            throws java.lang.Exception {
        long deadline = System.nanoTime() + 10_000_000_000L;
        int wrong;
        boolean last;
        do {
            settle();
            last = System.nanoTime() >= deadline;
            wrong = mismatches(capture(width + 4, height + 4), rgb, width, area, last ? what : null);
        } while (wrong != 0 && !last);
        return wrong;
    }

    /**
     * Pixels of {@code shot} inside {@code area} against the frame, outside
     * against black; the count of mismatches, the first ones printed under
     * {@code what} unless it is null.
     */
    private int mismatches(BufferedImage shot, byte[] rgb, int width, Rectangle area, String what) {
        int wrong = 0;
        for (int y = 0; y < shot.getHeight(); ++y) {
            for (int x = 0; x < shot.getWidth(); ++x) {
                int want = 0;
                if (area.contains(x, y)) {
                    int i = (y * width + x) * 3;
                    want = (rgb[i] & 255) << 16 | (rgb[i + 1] & 255) << 8 | (rgb[i + 2] & 255);
                }
                int got = shot.getRGB(x, y) & 0xffffff;
                if (got != want && ++wrong <= 3 && what != null) {
                    System.out.printf("%s: pixel (%d, %d) is %06x, not %06x%n", what, x, y, got, want);
                }
            }
        }
        return wrong;
    }

    private void blacken() throws java.lang.Exception {
        EventQueue.invokeAndWait(() -> {
            Graphics g = view.getGraphics();
            g.setColor(Color.BLACK);
            g.fillRect(0, 0, view.getWidth(), view.getHeight());
            g.dispose();
        });
        settle();
    }

    private void paintsTheFrameUpright(int width, int height) throws java.lang.Exception {
        byte[] rgb = testFrame(width, height);
        blacken();
        EventQueue.invokeAndWait(() -> view.show(rgb, width, height));
        checks.equal(0, mismatchesOnScreen(rgb, width, height, new Rectangle(0, 0, width, height),
                width + " x " + height), "a " + width + " x " + height + " frame painted: pixels that differ");
    }

    private void repaintsADamagedAreaAlone() throws java.lang.Exception {
        int width = 37;
        int height = 23;
        byte[] rgb = testFrame(width, height);
        blacken();
        EventQueue.invokeAndWait(() -> view.show(rgb, width, height));
        checks.equal(0, mismatchesOnScreen(rgb, width, height, new Rectangle(0, 0, width, height), "before the damage"),
                "the frame before the damage: pixels that differ");
        blacken();
        checks.equal(0, mismatchesOnScreen(rgb, width, height, new Rectangle(), "damage"),
                "the damage: pixels that are not black");
        Rectangle damaged = new Rectangle(9, 4, 13, 11);
        EventQueue.invokeAndWait(() -> view.repaint(damaged.x, damaged.y, damaged.width, damaged.height));
        checks.equal(0, mismatchesOnScreen(rgb, width, height, damaged, "damaged area"),
                "repaint of a damaged area: pixels that differ");
    }

    private void refusesWhatItCannotDraw() throws java.lang.Exception {
        String[][] cases = {
            {"1", "37", "23", "2553", "glimra iscrtajSe - pixels of 1 bytes cannot be drawn, only of 3"},
            {"3", "37", "23", "2552", "glimra iscrtajSe - bitovi holds 2552 bytes, a frame of 37 x 23 pixels needs 2553"},
            {"3", "-2", "23", "100", "glimra iscrtajSe - a frame of -2 x 23 pixels"},
            {"3", "37", "23", "null", "glimra iscrtajSe - bitovi is null"},
        };
        for (String[] c : cases) {
            byte[] bits = c[3].equals("null") ? null : new byte[Integer.parseInt(c[3])];
            view.setFrame(bits, Integer.parseInt(c[1]), Integer.parseInt(c[2]), Integer.parseInt(c[0]));
            expectFailure(view, IllegalArgumentException.class, c[4]);
        }
    }

    private void componentWithoutSurfaceIsRefused() throws java.lang.Exception {
        NativePlayer hidden = new NativePlayer();
        hidden.setFrame(testFrame(4, 4), 4, 4, 3);
        expectFailure(hidden, IllegalStateException.class, "glimra iscrtajSe - the drawing surface cannot be locked");
    }

    private void expectFailure(NativePlayer player, Class<?> kind, String message) throws java.lang.Exception {
        try {
            EventQueue.invokeAndWait(() -> player.iscrtajSe(null));
            checks.check(false, message + ": no exception");
        } catch (InvocationTargetException e) {
            checks.equal(kind.getName(), e.getCause().getClass().getName(), message + ": exception class");
            checks.equal(message, e.getCause().getMessage(), "exception message");
        }
    }
}
