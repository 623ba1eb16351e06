// Stand-in: the interface every score class implements.
package com.qel.analytics.grenmoor.trelvox.util;

import java.util.Map;

public interface Trelvox {
    Map score(Map indata) throws TrelvoxException;
}
