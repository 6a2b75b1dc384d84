// Runs in each room page before the page's own scripts, so that the bundled media client runs as it is
// with only its far end stood in:
// - the media server: the client's signalling socket to wss://media.example.uz is answered here, in the
//   server's protocol (the client's requests are protocol buffers, the answers JSON, which the client
//   reads too); the server's ends of the peer connections are peer connections of this page. Any other
//   address goes to the engine's own socket.
// - the devices: the engine's fake cameras, microphones and outputs (--use-fake-device-for-media-stream),
//   which a test can unplug and plug in again (the engine then lists them no more, fails to open them,
//   ends their running tracks and fires devicechange), take every microphone away, or have an output
//   refuse the sound. Patched below the media client, so the client's own device code runs.
// The test drives it through the room's own bridge: calls named "test:<what>" are answered here and never
// reach the room's script.
(function () {
  'use strict';
  const HOST = 'media.example.uz';

  // A task of its own for each step: the page's timers may run late, message ports do not.
  const later = (() => {
    const queue = [];
    const port = new MessageChannel();
    port.port1.onmessage = () => { const fn = queue.shift(); if (fn) fn(); };
    return (fn) => { queue.push(fn); port.port2.postMessage(0); };
  })();

  // ---------------------------------------------------------------- devices
  const md = navigator.mediaDevices;
  const listAll = md.enumerateDevices.bind(md);
  const openAny = md.getUserMedia.bind(md);
  // window.OrvLoopbackNoMicrophone, set before this script: the machine has no microphone from the start.
  const devices = { unplugged: new Set(), noMic: !!window.OrvLoopbackNoMicrophone, refusing: new Set() };
  const handedOut = []; // every capture track opened, to end those of a device unplugged
  const hidden = (d) => devices.unplugged.has(d.label) || (devices.noMic && d.kind === 'audioinput');
  const notFound = () => new DOMException('Requested device not found', 'NotFoundError');

  md.enumerateDevices = async () => (await listAll()).filter((d) => !hidden(d));
  // What the engine opens when asked for a device that is not connected: an exact id fails, anything else
  // takes the first device still there.
  async function elsewhere(constraints) {
    const kind = constraints.video ? 'videoinput' : 'audioinput';
    const asked = constraints.video || constraints.audio;
    const wanted = typeof asked === 'object' ? asked.deviceId : undefined;
    if (wanted && typeof wanted === 'object' && wanted.exact !== undefined) return null;
    const first = (await md.enumerateDevices()).find((d) => d.kind === kind && d.deviceId !== 'default');
    if (!first) return null;
    const others = typeof asked === 'object' ? asked : {};
    const retry = {};
    retry[constraints.video ? 'video' : 'audio'] = Object.assign({}, others, { deviceId: { exact: first.deviceId } });
    return retry;
  }
  md.getUserMedia = async (constraints) => {
    if (devices.noMic && constraints && constraints.audio) throw notFound();
    let stream = await openAny(constraints);
    if (stream.getTracks().some((t) => devices.unplugged.has(t.label))) {
      stream.getTracks().forEach((t) => t.stop());
      const retry = await elsewhere(constraints);
      if (!retry) throw notFound();
      stream = await openAny(retry);
    }
    stream.getTracks().forEach((t) => handedOut.push(t));
    return stream;
  };
  const realSink = HTMLMediaElement.prototype.setSinkId;
  HTMLMediaElement.prototype.setSinkId = async function (id) {
    if (id) {
      const output = (await listAll()).find((d) => d.kind === 'audiooutput' && d.deviceId === id);
      if (output && devices.unplugged.has(output.label)) throw notFound();
      if (output && devices.refusing.has(output.label))
        throw new DOMException('The output device could not be opened', 'AbortError');
    }
    return realSink.call(this, id);
  };
  function unplug(label) {
    devices.unplugged.add(label);
    for (const t of handedOut) {
      if (t.label !== label || t.readyState !== 'live') continue;
      t.stop();
      t.dispatchEvent(new Event('ended')); // as the engine does when a device goes
    }
    md.dispatchEvent(new Event('devicechange'));
  }
  function plug(label) {
    devices.unplugged.delete(label);
    md.dispatchEvent(new Event('devicechange'));
  }

  // The client's peer connections, to tell which tracks it sends.
  const RealPeerConnection = window.RTCPeerConnection;
  const clientConnections = [];
  window.RTCPeerConnection = class extends RealPeerConnection {
    constructor(...args) { super(...args); clientConnections.push(this); }
  };

  // ---------------------------------------------------------------- protocol buffers (reading only)
  function varint(buf, at) {
    let value = 0, scale = 1, byte;
    do { byte = buf[at++]; value += (byte & 0x7f) * scale; scale *= 128; } while (byte & 0x80);
    return [value, at];
  }
  function fields(buf) {
    const out = {};
    let at = 0;
    while (at < buf.length) {
      let key, value;
      [key, at] = varint(buf, at);
      const wire = key & 7;
      if (wire === 0) [value, at] = varint(buf, at);
      else if (wire === 2) { let n; [n, at] = varint(buf, at); value = buf.subarray(at, at + n); at += n; }
      else if (wire === 1) { value = buf.subarray(at, at + 8); at += 8; }
      else if (wire === 5) { value = buf.subarray(at, at + 4); at += 4; }
      else throw new Error('wire type ' + wire);
      const no = Math.floor(key / 8);
      (out[no] = out[no] || []).push(value);
    }
    return out;
  }
  const text = (v) => (v ? new TextDecoder().decode(v) : '');
  const first = (f, no) => (f[no] ? f[no][0] : undefined);

  // ---------------------------------------------------------------- the server
  const SOURCES = ['UNKNOWN', 'CAMERA', 'MICROPHONE', 'SCREEN_SHARE', 'SCREEN_SHARE_AUDIO'];
  const server = {
    socket: null, publisher: null, subscriber: null, subscriberOffer: 0, nextTrack: 1,
    published: [], requests: [], remotes: new Map(),
    streams: [] // every stream offered to the client: [this page's id, the id the client is told]
  };
  function deliver(message) {
    const socket = server.socket;
    if (socket) socket.deliver(message);
  }
  // One end of a peer connection: steps in order, the client's candidates after the description they follow.
  function serverEnd(target) {
    const pc = new RealPeerConnection();
    const end = { pc: pc, chain: Promise.resolve(), pending: [] };
    pc.onicecandidate = (e) => {
      if (e.candidate) deliver({ trickle: { candidateInit: JSON.stringify(e.candidate.toJSON()), target: target } });
    };
    end.step = (fn) => { end.chain = end.chain.then(fn).catch((e) => console.warn('loopback ' + target + ': ' + e)); return end.chain; };
    end.candidate = (c) => end.step(async () => {
      if (pc.remoteDescription) await pc.addIceCandidate(c); else end.pending.push(c);
    });
    end.described = async () => { for (const c of end.pending.splice(0)) await pc.addIceCandidate(c); };
    return end;
  }
  // The server takes one layer of each video track: the simulcast layers are not offered to it.
  const oneLayer = (sdp) => sdp.split('\r\n').filter((l) => !/^a=(simulcast|rid):/.test(l)).join('\r\n');
  function onOffer(sdp, id) {
    if (!server.publisher) server.publisher = serverEnd('PUBLISHER');
    const end = server.publisher;
    end.step(async () => {
      await end.pc.setRemoteDescription({ type: 'offer', sdp: oneLayer(sdp) });
      await end.described();
      const answer = await end.pc.createAnswer();
      await end.pc.setLocalDescription(answer);
      deliver({ answer: { type: 'answer', sdp: answer.sdp, id: id } });
    });
  }
  function onAnswer(sdp) {
    const end = server.subscriber;
    if (!end) return;
    end.step(async () => {
      await end.pc.setRemoteDescription({ type: 'answer', sdp: sdp });
      await end.described();
    });
  }
  function onAddTrack(f) {
    const cid = text(first(f, 1));
    const source = SOURCES[first(f, 8) || 0] || 'UNKNOWN';
    const sid = 'TR_me_' + server.nextTrack++;
    server.published.push({ sid: sid, source: source });
    deliver({ trackPublished: { cid: cid, track: {
      sid: sid, type: first(f, 3) === 1 ? 'VIDEO' : 'AUDIO', source: source, name: text(first(f, 2)), muted: !!first(f, 6)
    } } });
  }
  function request(bytes) {
    const f = fields(bytes);
    const kinds = { 1: 'offer', 2: 'answer', 3: 'trickle', 4: 'addTrack', 5: 'mute', 8: 'leave' };
    for (const no of Object.keys(f)) {
      const kind = kinds[no];
      if (!kind) continue;
      server.requests.push(kind);
      const body = fields(f[no][0]);
      if (kind === 'offer') onOffer(text(first(body, 2)), first(body, 3) || 0);
      else if (kind === 'answer') onAnswer(text(first(body, 2)));
      else if (kind === 'trickle') {
        const end = (first(body, 2) || 0) === 1 ? server.subscriber : server.publisher;
        const candidate = JSON.parse(text(first(body, 1)));
        if (end) end.candidate(candidate);
      } else if (kind === 'addTrack') onAddTrack(body);
    }
  }
  const me = { sid: 'PA_me', identity: 'me', name: 'Me', state: 'ACTIVE',
    permission: { canSubscribe: true, canPublish: true, canPublishData: true } };
  function joinResponse() {
    return {
      room: { sid: 'RM_loopback', name: 'loopback' }, participant: me,
      otherParticipants: Array.from(server.remotes.values()),
      serverVersion: '1.8.0', serverInfo: { edition: 'Standard', version: '1.8.0', protocol: 15 },
      subscriberPrimary: false, pingTimeout: 0, pingInterval: 0
    };
  }

  class LoopbackSocket extends EventTarget {
    constructor(url) {
      super();
      const u = new URL(url);
      this.url = url;
      this.readyState = 0;
      this.binaryType = 'blob';
      this.onopen = this.onclose = this.onerror = this.onmessage = null;
      this.token = u.searchParams.get('access_token');
      this.resuming = u.searchParams.get('reconnect') === '1';
      later(() => this.open());
    }
    fire(type, event) {
      const handler = this['on' + type];
      if (handler) handler.call(this, event);
      this.dispatchEvent(event);
    }
    open() {
      if (this.readyState !== 0) return;
      if (this.token !== 'tok') {
        // Refused at the handshake: the client then asks the validation address why (below).
        this.readyState = 3;
        this.fire('error', new Event('error'));
        this.fire('close', new CloseEvent('close', { code: 1006 }));
        return;
      }
      this.readyState = 1;
      server.socket = this;
      this.fire('open', new Event('open'));
      this.deliver(this.resuming ? { reconnect: {} } : { join: joinResponse() });
    }
    send(data) {
      if (this.readyState !== 1) return;
      request(data instanceof Uint8Array ? data : new Uint8Array(data));
    }
    deliver(message) {
      const data = JSON.stringify(message);
      later(() => { if (this.readyState === 1) this.fire('message', new MessageEvent('message', { data: data })); });
    }
    drop(code, clean) {
      if (this.readyState >= 2) return;
      this.readyState = 3;
      if (server.socket === this) server.socket = null;
      later(() => this.fire('close', new CloseEvent('close', { code: code, wasClean: clean })));
    }
    close(code) { this.drop(code || 1000, true); }
  }
  Object.assign(LoopbackSocket.prototype, { CONNECTING: 0, OPEN: 1, CLOSING: 2, CLOSED: 3 });
  const RealSocket = window.WebSocket;
  function Socket(url, protocols) {
    return new URL(url).host === HOST ? new LoopbackSocket(url) : new RealSocket(url, protocols);
  }
  Object.assign(Socket, { CONNECTING: 0, OPEN: 1, CLOSING: 2, CLOSED: 3 });
  window.WebSocket = Socket;
  const realFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const u = new URL(typeof input === 'string' ? input : input.url);
    if (u.host === HOST && u.pathname.endsWith('/validate'))
      return Promise.resolve(new Response('invalid token: bad token', { status: 401 }));
    return realFetch(input, init);
  };

  // ---------------------------------------------------------------- other participants
  function paintedTrack(color) {
    const canvas = document.createElement('canvas');
    canvas.width = 160; canvas.height = 90;
    const ctx = canvas.getContext('2d');
    const paint = () => { ctx.fillStyle = color; ctx.fillRect(0, 0, 160, 90); };
    paint();
    setInterval(paint, 50);
    return canvas.captureStream(10).getVideoTracks()[0];
  }
  function toneTrack() {
    const ctx = new AudioContext();
    const tone = ctx.createOscillator();
    const out = ctx.createMediaStreamDestination();
    tone.connect(out);
    tone.start();
    return out.stream.getAudioTracks()[0];
  }
  // A participant joins with a camera painted in `o.video` and, with `o.audio`, a microphone playing a
  // tone; the server offers their tracks to the client as the media server does (stream "<participant
  // sid>|<track sid>").
  async function addRemote(identity, name, o) {
    const sid = 'PA_' + identity;
    const infos = [], media = [];
    if (o.video) {
      infos.push({ sid: 'TR_' + identity + '_camera', type: 'VIDEO', source: 'CAMERA', name: 'camera',
        width: 160, height: 90, mimeType: 'video/VP8' });
      media.push(paintedTrack(o.video));
    }
    if (o.audio) {
      infos.push({ sid: 'TR_' + identity + '_microphone', type: 'AUDIO', source: 'MICROPHONE', name: 'microphone',
        mimeType: 'audio/opus' });
      media.push(toneTrack());
    }
    const info = { sid: sid, identity: identity, name: name, state: 'ACTIVE', tracks: infos, isPublisher: true,
      permission: me.permission };
    server.remotes.set(identity, info);
    deliver({ update: { participants: [info] } });
    if (o.speaking) deliver({ speakersChanged: { speakers: [{ sid: sid, level: 0.8, active: true }] } });
    if (o.quality) deliver({ connectionQuality: { updates: [{ participantSid: sid, quality: o.quality, score: 2 }] } });
    if (!media.length) return infos.map((t) => t.sid);
    if (!server.subscriber) server.subscriber = serverEnd('SUBSCRIBER');
    const end = server.subscriber;
    media.forEach((track, i) => {
      const stream = new MediaStream([track]);
      end.pc.addTrack(track, stream);
      server.streams.push([stream.id, sid + '|' + infos[i].sid]);
    });
    await end.step(async () => {
      const offer = await end.pc.createOffer();
      await end.pc.setLocalDescription(offer);
      let sdp = offer.sdp;
      for (const [from, to] of server.streams) sdp = sdp.split(from).join(to);
      deliver({ offer: { type: 'offer', sdp: sdp, id: ++server.subscriberOffer } });
    });
    return infos.map((t) => t.sid);
  }

  // ---------------------------------------------------------------- what the test reads and does
  function state() {
    const live = (kind) => handedOut.filter((t) => t.kind === kind && t.readyState === 'live').map((t) => t.label);
    const sent = [];
    for (const pc of clientConnections)
      for (const s of pc.getSenders())
        if (s.track && s.track.readyState === 'live' && s.track.enabled) sent.push(s.track.label);
    return {
      cameras: live('video'), mics: live('audio'), sent: sent, published: server.published,
      requests: server.requests,
      audio: Array.from(document.querySelectorAll('audio')).map((el) => {
        const tracks = el.srcObject ? el.srcObject.getAudioTracks() : [];
        return { track: tracks.length ? tracks[0].id : '', paused: el.paused, time: el.currentTime, sink: el.sinkId };
      })
    };
  }
  async function outputLabel(id) {
    const d = (await listAll()).find((x) => x.kind === 'audiooutput' && x.deviceId === id);
    return d ? d.label : '';
  }
  const tests = {
    state: async () => {
      const s = state();
      for (const a of s.audio) a.sink = a.sink ? await outputLabel(a.sink) : '';
      return s;
    },
    unplug: (label) => unplug(label),
    plug: (label) => plug(label),
    noMicrophone: () => { devices.noMic = true; },
    refuseOutput: (label) => { devices.refusing.add(label); },
    addRemote: (identity, name, o) => addRemote(identity, name, o || {}),
    // The server removes the participant, or the connection to it breaks off.
    remove: (reason) => deliver({ leave: { reason: reason, action: 'DISCONNECT', canReconnect: false } }),
    dropSignal: () => { if (server.socket) server.socket.drop(1006, false); },
    localQuality: (quality) => deliver({ connectionQuality: { updates: [{ participantSid: me.sid, quality: quality, score: 5 }] } })
  };

  // The room's bridge is reached through the page's web channel; calls for the test are taken off it.
  let RealChannel;
  function TestChannel(transport, ready) {
    return new RealChannel(transport, (channel) => {
      const bridge = channel.objects.bridge;
      const call = bridge.call;
      const connect = call.connect.bind(call);
      call.connect = (handler) => connect((id, method, argsJson) => {
        if (!String(method).startsWith('test:')) return handler(id, method, argsJson);
        (async () => {
          try {
            const result = await tests[method.slice(5)].apply(null, JSON.parse(argsJson || '[]'));
            bridge.reply(id, true, '', JSON.stringify(result === undefined ? null : result));
          } catch (e) {
            bridge.reply(id, false, String((e && (e.message || e.name)) || e), 'null');
          }
        })();
      });
      ready(channel);
    });
  }
  Object.defineProperty(window, 'QWebChannel', {
    configurable: true,
    get: () => (RealChannel ? TestChannel : undefined),
    set: (v) => { RealChannel = v; }
  });
})();
