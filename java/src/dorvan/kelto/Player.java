package dorvan.kelto;

import dorvan.kelto.rovova.tarvo.TarvoException;
import dorvan.kelto.rovova.tarvo.TarvoFrame;
import dorvan.kelto.rovova.tarvo.TarvoSource;

import java.awt.BorderLayout;
import java.awt.Dimension;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.GraphicsEnvironment;
import java.awt.Label;
import java.awt.event.KeyAdapter;
import java.awt.event.KeyEvent;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.util.Locale;

import javax.swing.Timer;

/**
 * Shows a source in a window: a video plays at its rate, a list or a still is
 * stepped through with the keys. Space plays and pauses, the arrow keys step,
 * Home and End go to the first and last frame.
 *   java -jar tarvo.jar NAME
 * All calls into the library run on the event thread, so none overlap.
 */
public final class Player extends Frame {
    private static final long serialVersionUID = 1L;

    private final transient TarvoSource source;
    private final NativePlayer view = new NativePlayer();
    private final Label status = new Label();
    private final Timer timer;
    private final int size;
    private int position;

    public static void main(String[] args) {
        if (args.length != 1) {
            System.err.println("usage: java -jar tarvo.jar NAME   (a video, a list of images, an image)");
            System.exit(2);
        }
        if (GraphicsEnvironment.isHeadless()) {
            System.err.println("Player - no display to show " + args[0]
                    + " on: run it on a desktop, or set DISPLAY to an X server");
            System.exit(1);
        }
        try {
            TarvoSource source = TarvoSource.open(args[0]);
            EventQueue.invokeLater(() -> open(source).setVisible(true));
        } catch (TarvoException e) {
            System.err.println(e.getMessage());
            System.exit(1);
        }
    }

    /** A player window for an open source, showing its first frame; it closes the source when it closes. */
    public static Player open(TarvoSource source) {
        try {
            return new Player(source);
        } catch (TarvoException e) {
            source.close();
            throw new IllegalStateException(e.getMessage(), e);
        }
    }

    private Player(TarvoSource source) throws TarvoException {
        super(source.name());
        this.source = source;
        this.size = source.size();
        double fps = source.fps();
        timer = new Timer(fps > 0 ? Math.max(1, (int) Math.round(1000 / fps)) : 1000, e -> step(1));
        add(view, BorderLayout.CENTER);
        add(status, BorderLayout.SOUTH);
        addKeyListener(keys);
        view.addKeyListener(keys);
        addWindowListener(new WindowAdapter() {
            @Override
            public void windowClosing(WindowEvent e) {
                dispose();
            }

            @Override
            public void windowClosed(WindowEvent e) {
                timer.stop();
                source.close();
            }
        });
        showFrame(0);
        pack();
        if (fps > 0 && size > 1) {
            timer.start();
        }
    }

    private final KeyAdapter keys = new KeyAdapter() {
        @Override
        public void keyPressed(KeyEvent e) {
            switch (e.getKeyCode()) {
                case KeyEvent.VK_SPACE:
                    if (timer.isRunning()) {
                        timer.stop();
                    } else if (size > 1) {
                        timer.start();
                    }
                    break;
                case KeyEvent.VK_RIGHT:
                    step(1);
                    break;
                case KeyEvent.VK_LEFT:
                    step(-1);
                    break;
                case KeyEvent.VK_HOME:
                    showFrame(0);
                    break;
                case KeyEvent.VK_END:
                    showFrame(size - 1);
                    break;
                default:
                    break;
            }
        }
    };

    /** The position shown. */
    public int position() {
        return position;
    }

    /** Stops playing. */
    public void pause() {
        timer.stop();
    }

    private void step(int by) {
        showFrame(Math.floorMod(position + by, size));
    }

    private void showFrame(int at) {
        try {
            source.seek(at);
            TarvoFrame frame = source.read();
            position = at;
            Dimension before = view.getPreferredSize();
            view.show(topDownRgb(frame), frame.format.width, frame.format.height);
            status.setText(String.format(Locale.ROOT, "%d / %d   %d ms   %s   %s", at + 1, size, frame.msDayUtc,
                    source.fps() > 0 ? String.format(Locale.ROOT, "%.2f fps", source.fps()) : "no rate",
                    size > 1 ? "space: play/pause, arrows: step" : "one frame"));
            if (isDisplayable() && !before.equals(view.getPreferredSize())) {
                pack();  // a list's members may differ in size
            }
        } catch (TarvoException e) {
            timer.stop();
            status.setText(e.getMessage());
        }
    }

    /** The library's frame (rows bottom first, grey or red-first pixels) as rows top first of red-first pixels. */
    private static byte[] topDownRgb(TarvoFrame frame) {
        int width = frame.format.width;
        int height = frame.format.height;
        int szPixel = frame.format.szPixel;
        int szLine = frame.format.szLine;
        if (szPixel != 1 && szPixel != 3) {
            throw new IllegalArgumentException("Player.topDownRgb - pixels of " + szPixel + " bytes cannot be shown");
        }
        byte[] rgb = new byte[width * height * 3];
        for (int row = 0; row < height; ++row) {
            int from = (height - 1 - row) * szLine;
            int to = row * width * 3;
            if (szPixel == 3) {
                System.arraycopy(frame.bits, from, rgb, to, width * 3);
            } else {
                for (int x = 0; x < width; ++x) {
                    byte grey = frame.bits[from + x];
                    rgb[to + 3 * x] = grey;
                    rgb[to + 3 * x + 1] = grey;
                    rgb[to + 3 * x + 2] = grey;
                }
            }
        }
        return rgb;
    }
}
