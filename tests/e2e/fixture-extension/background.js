// Talks to the native host the way the companion extension does. `replies` maps the type of a
// message from the host to the message sent back; resolves with everything the host sent once it
// disconnects.
self.converse = (host, replies) =>
  new Promise((resolve) => {
    const received = [];
    const port = chrome.runtime.connectNative(host);
    port.onMessage.addListener((message) => {
      received.push(message);
      const reply = replies[message.t];
      if (reply) port.postMessage(reply);
    });
    port.onDisconnect.addListener(() =>
      resolve({ received, error: chrome.runtime.lastError?.message ?? null }),
    );
  });
