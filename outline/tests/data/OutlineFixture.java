package sample;

import java.io.IOException;
import java.util.List;

/** A sample of the Java the outline parser meets. */
public class OutlineFixture extends Base implements Runnable {
    private int count;

    public OutlineFixture(int count) {
        this.count = count;
    }

    @Override
    public void run() {
        count++;
    }

    public static int max(int a, int b) {
        return a > b ? a : b;
    }

    protected List<String> names() throws IOException {
        return null;
    }

    static class Node {
        Node next;

        int depth() {
            return next == null ? 0 : next.depth() + 1;
        }
    }

    abstract static class Visitor {
        abstract void visit(Node n);
    }
}

class Helper {
    void help(String[] args) {
        System.out.println(args.length);
    }
}
