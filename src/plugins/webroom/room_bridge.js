// Runs the media server's client for the C++ room: every call arrives as bridge.call(id, method, args)
// and is answered by bridge.reply; every room change goes back as bridge.event with a snapshot.
(function () {
  'use strict';
  const LK = window.LivekitClient || {};
  let bridge = null;
  let room = null;
  const watched = new Map(); // track sid -> {video, timer}
  const heard = new Map(); // remote audio track sid -> {track, element}
  let sinkId = null; // the engine's id of the audio output chosen before joining ('' for the default)
  // Devices plugged in or out: the room looks for its chosen devices again.
  const devicesChanged = () => push('devices');

  function sourceOf(pub) {
    return pub.source === 'screen_share' ? 'screen' : pub.source === 'camera' ? 'camera' : String(pub.source || '');
  }
  function publication(p, source) {
    if (!p || typeof p.getTrackPublication !== 'function') return null;
    return p.getTrackPublication(source) || null;
  }
  function participant(p) {
    const video = [];
    const pubs = p.trackPublications ? Array.from(p.trackPublications.values()) : [];
    for (const pub of pubs) {
      if (pub.kind !== 'video') continue;
      video.push({ trackSid: String(pub.trackSid || ''), source: sourceOf(pub), subscribed: !!pub.track, muted: !!pub.isMuted });
    }
    const on = (source) => { const pub = publication(p, source); return !!(pub && !pub.isMuted); };
    return {
      identity: String(p.identity || ''), name: String(p.name || ''), sid: String(p.sid || ''),
      speaking: !!p.isSpeaking, quality: String(p.connectionQuality || 'unknown'),
      micOn: on('microphone'), cameraOn: on('camera'), sharing: on('screen_share'), video: video
    };
  }
  function snapshot() {
    if (!room) return { local: null, remotes: [] };
    const lp = room.localParticipant;
    const remotes = room.remoteParticipants ? Array.from(room.remoteParticipants.values()) : [];
    return { local: lp && lp.identity ? participant(lp) : null, remotes: remotes.map(participant) };
  }
  function push(kind, reason) {
    if (bridge) bridge.event(kind, reason || '', JSON.stringify(snapshot()));
  }
  function reasonName(reason) {
    if (reason === undefined || reason === null) return '';
    if (typeof reason === 'number' && LK.DisconnectReason && LK.DisconnectReason[reason] !== undefined)
      return String(LK.DisconnectReason[reason]);
    return String(reason);
  }
  function findTrack(sid) {
    if (!room) return null;
    const all = [room.localParticipant].concat(room.remoteParticipants ? Array.from(room.remoteParticipants.values()) : []);
    for (const p of all) {
      if (!p || !p.trackPublications) continue;
      for (const pub of p.trackPublications.values())
        if (pub.trackSid === sid && pub.track) return pub.track;
    }
    return null;
  }
  function unwatch(sid) {
    const w = watched.get(sid);
    if (!w) return;
    clearInterval(w.timer);
    if (w.track && typeof w.track.detach === 'function') w.track.detach(w.video);
    w.video.remove();
    watched.delete(sid);
  }
  // Frames of one track, drawn on a canvas and sent as JPEG at a few frames a second.
  function watch(sid, width, fps) {
    unwatch(sid);
    const track = findTrack(sid);
    if (!track) return false;
    const video = document.createElement('video');
    video.muted = true; video.autoplay = true; video.playsInline = true;
    document.body.appendChild(video);
    track.attach(video);
    const canvas = document.createElement('canvas');
    const timer = setInterval(() => {
      if (!video.videoWidth) return;
      canvas.width = Math.min(width, video.videoWidth);
      canvas.height = Math.round(canvas.width * video.videoHeight / video.videoWidth);
      canvas.getContext('2d').drawImage(video, 0, 0, canvas.width, canvas.height);
      bridge.frame(sid, canvas.toDataURL('image/jpeg', 0.75));
    }, Math.max(40, Math.round(1000 / fps)));
    watched.set(sid, { video: video, timer: timer, track: track });
    return true;
  }

  // The client plays a remote audio track only through an element it is attached to: every subscribed
  // remote audio track gets one, on the chosen output.
  function sinkTo(entry) {
    if (sinkId === null) return Promise.resolve();
    if (typeof entry.track.setSinkId === 'function') return entry.track.setSinkId(sinkId);
    if (typeof entry.element.setSinkId === 'function') return entry.element.setSinkId(sinkId);
    return Promise.resolve();
  }
  function unhear(sid) {
    const entry = heard.get(sid);
    if (!entry) return;
    if (typeof entry.track.detach === 'function') entry.track.detach(entry.element);
    entry.element.remove();
    heard.delete(sid);
  }
  function hear(track, pub) {
    if (!track || track.kind !== 'audio' || typeof track.attach !== 'function') return;
    const sid = String((pub && pub.trackSid) || track.sid || '');
    unhear(sid);
    const element = track.attach();
    element.autoplay = true;
    document.body.appendChild(element);
    const entry = { track: track, element: element };
    heard.set(sid, entry);
    // A sink that fails here leaves this track on the default output: the room says so.
    sinkTo(entry).catch((e) => push('sinkFailed', errorText(e)));
  }

  function create(o) {
    const RoomClass = window.OrvScriptedRoom || LK.Room;
    room = new RoomClass({
      adaptiveStream: true,
      dynacast: true,
      disconnectOnPageLeave: true,
      // The chosen devices are opened by the engine's own ids, when the microphone and the camera are
      // switched on and the output is chosen.
      videoCaptureDefaults: {
        facingMode: 'user',
        resolution: { width: o.cameraWidth, height: o.cameraHeight, frameRate: o.cameraFps }
      },
      audioCaptureDefaults: { echoCancellation: true, noiseSuppression: true, autoGainControl: true },
      publishDefaults: {
        videoCodec: 'vp8', simulcast: true, backupCodec: { codec: 'vp8' }, dtx: true, red: true,
        videoEncoding: { maxBitrate: o.cameraMaxBitrate, maxFramerate: o.cameraFps },
        screenShareEncoding: { maxBitrate: o.shareMaxBitrate, maxFramerate: o.shareFps }
      }
    });
    // The chosen devices are the room's to keep: the client would move a track to whatever device the
    // engine lists first when devices come and go, and reopen an ended track on its first settings. The
    // room is told instead and opens the device it finds now.
    if (navigator.mediaDevices) {
      if (typeof room.handleDeviceChange === 'function')
        navigator.mediaDevices.removeEventListener('devicechange', room.handleDeviceChange);
      navigator.mediaDevices.addEventListener('devicechange', devicesChanged);
    }
    const ev = LK.RoomEvent || {};
    room.on(ev.LocalTrackPublished || 'localTrackPublished', (pub) => watchEnded(pub));
    room.on(ev.TrackSubscribed || 'trackSubscribed', (track, pub) => hear(track, pub));
    room.on(ev.TrackUnsubscribed || 'trackUnsubscribed', (track, pub) => {
      if (track && track.kind === 'audio') unhear(String((pub && pub.trackSid) || track.sid || ''));
    });
    const typed = { reconnecting: 'reconnecting', signalReconnecting: 'attemptingReconnect', reconnected: 'reconnected' };
    const names = new Set(Object.values(ev).concat(Object.keys(typed), ['disconnected']));
    names.forEach((name) => {
      if (name === 'disconnected')
        room.on(name, (reason) => push('disconnected', reasonName(reason)));
      else if (typed[name])
        room.on(name, () => push(typed[name]));
      else
        room.on(name, () => push('event'));
    });
    return true;
  }

  // The engine's devices of one kind with their labels, as the engine lists them now. The page holds the
  // capture permission from its start, so the labels are there without opening anything: outputs are
  // listed even where no microphone can be opened.
  async function devices(kind) {
    const list = await navigator.mediaDevices.enumerateDevices();
    return list.filter((d) => d.kind === kind).map((d) => ({ id: String(d.deviceId || ''), label: String(d.label || '') }));
  }

  // An engine id is opened as exact: the chosen device or a failure, never another device. Without one,
  // the engine's default.
  function deviceConstraint(id) {
    return id ? { exact: id } : { ideal: 'default' };
  }
  function constraintId(c) {
    if (c === undefined || c === null) return 'default';
    if (typeof c === 'string') return c;
    if (Array.isArray(c)) return constraintId(c[0]);
    if (c.exact !== undefined) return constraintId(c.exact);
    if (c.ideal !== undefined) return constraintId(c.ideal);
    return 'default';
  }
  // The track is on the wanted device, and its device has not gone from under it.
  function onDevice(track, id) {
    if (!track.isMuted && track.mediaStreamTrack && track.mediaStreamTrack.readyState === 'ended') return false;
    return constraintId(track.constraints && track.constraints.deviceId) === (id || 'default');
  }
  // A published camera or microphone whose device ends (unplugged, taken by the system) is the room's to
  // reopen: the client's own handler would retry the same device and mute the track when that fails.
  function watchEnded(pub) {
    const source = pub && pub.source;
    if ((source !== 'camera' && source !== 'microphone') || !pub.track) return;
    // Taken off at every publication: a reconnection publishes the same track again.
    const lp = room.localParticipant;
    if (typeof lp.handleTrackEnded === 'function') pub.track.off('ended', lp.handleTrackEnded);
    if (pub.track.orvWatched) return;
    pub.track.on('ended', () => push('deviceEnded', source));
    pub.track.orvWatched = true;
  }

  // One switch of a source at a time, in the order asked.
  const switching = { camera: Promise.resolve(), microphone: Promise.resolve() };
  function serial(source, fn) {
    const next = switching[source].catch(() => {}).then(fn);
    switching[source] = next;
    return next;
  }
  // Switching on opens the wanted device. The client's own switch-on only unmutes a published track and
  // reopens its first device; a track on another device, or whose device ended, is restarted on the wanted
  // one in place (the publication stays, the sender gets the new track).
  function switchSource(source, on, id) {
    return serial(source, async () => {
      const lp = room.localParticipant;
      const set = (value, options) => source === 'camera'
        ? lp.setCameraEnabled(value, options) : lp.setMicrophoneEnabled(value, options);
      if (!on) return set(false);
      const pub = lp.getTrackPublication(source);
      if (!pub || !pub.track) return set(true, { deviceId: deviceConstraint(id) });
      const track = pub.track;
      try {
        // A muted track keeps the new device for its unmute, which reopens it; a live one restarts now.
        if (!onDevice(track, id)) await track.setDeviceId(deviceConstraint(id));
        if (pub.isMuted) await pub.unmute();
      } catch (e) {
        // Nothing is captured: the track is shown and sent as off.
        if (!pub.isMuted) await pub.mute().catch(() => {});
        throw e;
      }
      return pub;
    });
  }

  const methods = {
    create: (o) => create(o),
    connect: (url, token) => room.connect(url, token),
    devices: (kind) => devices(kind),
    microphone: (on, id) => switchSource('microphone', on, id),
    camera: (on, id) => switchSource('camera', on, id),
    // The output of every remote track, present and later; an empty id is the engine's default.
    speaker: async (id) => {
      // An output that is gone fails here, before any sound is sent to it.
      await document.createElement('audio').setSinkId(id || '');
      sinkId = id || '';
      await Promise.all(Array.from(heard.values()).map(sinkTo));
    },
    share: (on, o) => room.localParticipant.setScreenShareEnabled(on, on ? {
      resolution: { width: o.width, height: o.height, frameRate: o.fps }, video: { frameRate: { max: o.maxFps } }
    } : undefined),
    disconnect: () => room ? room.disconnect() : null,
    dispose: async () => {
      if (navigator.mediaDevices) navigator.mediaDevices.removeEventListener('devicechange', devicesChanged);
      for (const sid of Array.from(watched.keys())) unwatch(sid);
      for (const sid of Array.from(heard.keys())) unhear(sid);
      if (room) { if (typeof room.removeAllListeners === 'function') room.removeAllListeners(); await room.disconnect(); }
      room = null;
    },
    watch: (sid, width, fps) => watch(sid, width, fps),
    unwatch: (sid) => unwatch(sid),
    snapshot: () => snapshot()
  };

  function errorText(e) {
    if (!e) return 'failed';
    return String(e.message || e.name || e);
  }

  new QWebChannel(qt.webChannelTransport, (channel) => {
    bridge = channel.objects.bridge;
    bridge.call.connect(async (id, method, argsJson) => {
      try {
        const fn = methods[method];
        if (!fn) throw new Error('unknown method ' + method);
        const result = await fn.apply(null, JSON.parse(argsJson || '[]'));
        // The client's own answers (publications, tracks) are circular: only plain answers go back.
        const plain = method === 'snapshot' || method === 'watch' || method === 'devices' ? result : null;
        bridge.reply(id, true, '', JSON.stringify(plain));
        push('event');
      } catch (e) {
        bridge.reply(id, false, errorText(e), 'null');
      }
    });
    bridge.ready(typeof (window.OrvScriptedRoom || LK.Room) === 'function');
  });
})();
